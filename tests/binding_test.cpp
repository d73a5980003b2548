// Parameter binding of ORAExecute: what reaches the bind descriptor and the
// database, first-time and later, and where a binding stops.
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "statement_fixture.h"

namespace {

using kxtest::HostValue;
using kxtest::text_value;

HostValue with_length(HostValue value, int32_t length) {
    value.length = length;
    return value;
}

class Binding : public testing::Test {
protected:
    kxtest::ConnectedSession db;

    void SetUp() override {
        db.exec("CREATE TABLE vals (c VARCHAR2(40), n NUMBER, r RAW(16))");
        db.exec("CREATE TABLE trio (a VARCHAR2(10), b VARCHAR2(10), c VARCHAR2(10))");
        sqlrt_journal_clear();
    }
    void TearDown() override { kxtest::allocation::disarm(); }

    // The first column of every row, NULL as "<null>", without the blanks
    // and zeros that the character and RAW types pad with.
    std::vector<std::string> column(const std::string &sql) {
        std::vector<std::string> values;
        for (const auto &row : db.query(sql)) {
            std::string value = row.at(0).value_or("<null>");
            while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.pop_back();
            values.push_back(value);
        }
        return values;
    }
};

struct BindCase {
    const char *name;
    const char *column;
    HostValue value;
    int16_t ctype;
    int16_t sqltype;
    bool with_lenbuf;
    // expectations
    int16_t type;
    int32_t length;
    int16_t ind;
    int32_t nativeerr;
    const char *stored;  // as read back; "<null>" for NULL
};

// One record prepared again for every case: its bind descriptor is reused,
// so a case whose ctype has no datatype follows one that left T and L set.
TEST_F(Binding, FirstTimeBindingTable) {
    std::vector<BindCase> cases = {
        {"character, length 5", "c", text_value("hello world", 5), 1, 0, true, 96, 5, 0, 0, "hello"},
        {"ctype 2 after a character value", "c", text_value("hello"), 2, 0, true, 0, 0, 0, -932, nullptr},
        {"character, NTS", "c", text_value("abc"), 1, 0, true, 96, 3, 0, 0, "abc"},
        {"ctype 7 after a character value", "c", text_value("abc"), 7, 0, true, 0, 0, 0, -932, nullptr},
        {"character, NULL data", "c", text_value("xyz", CLI_NULL_DATA), 1, 0, true, 96, 0, -1, 0, "<null>"},
        {"character without lenbuf", "c", text_value("xyz"), 1, 0, false, 96, 0, 0, 0, "<null>"},
        {"character, length 0", "c", text_value("xyz", 0), 1, 0, true, 96, 0, 0, 0, "<null>"},
        {"integer", "n", kxtest::int_value(42), 4, 0, true, 3, 4, 0, 0, "42"},
        {"ctype 0 after an integer", "n", kxtest::int_value(42), 0, 0, true, 0, 0, 0, -932, nullptr},
        {"short integer", "n", kxtest::short_value(-7), 5, 0, true, 3, 2, 0, 0, "-7"},
        {"integer, length -2", "n", with_length(kxtest::int_value(17), -2), 4, 0, true, 3, 4, 0, 0, "17"},
        {"ctype 9 after an integer", "n", kxtest::int_value(17), 9, 0, true, 0, 0, 0, -932, nullptr},
        {"integer, NULL data", "n", with_length(kxtest::int_value(9), CLI_NULL_DATA), 4, 0, true, 3, 4, -1, 0,
         "<null>"},
        {"float", "n", kxtest::float_value(2.5f), 6, 0, true, 4, 4, 0, 0, "2.5"},
        {"double", "n", kxtest::double_value(-0.125), 8, 0, true, 4, 8, 0, 0, "-.125"},
        {"ctype 3 after a double", "n", kxtest::double_value(1.0), 3, 0, true, 0, 0, 0, -932, nullptr},
        {"character as raw", "r", text_value("raw!"), 1, 22, true, 24, 4, 0, 0, "raw!"},
        {"ctype -1 after raw", "r", text_value("raw!"), -1, 0, true, 0, 0, 0, -932, nullptr},
        {"ctype 2 as raw", "r", text_value("raw!"), 2, 22, true, 24, 0, 0, 0, "<null>"},
    };
    CLIStatement *stmt = db.statement("");
    const SQLDA *binds = nullptr;
    for (BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM vals");
        std::snprintf(stmt->sqltext, sizeof stmt->sqltext, "INSERT INTO vals (%s) VALUES (?)", c.column);
        ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        if (!binds) binds = stmt->binddesc;
        ASSERT_EQ(stmt->binddesc, binds);
        CLIVarInfo &entry = stmt->parmtbl[0];
        c.value.bind(entry, c.ctype, c.sqltype, c.with_lenbuf);
        entry.ind = 5;
        stmt->errinfo.nativeerr = 0;  // success leaves the last report in place

        const int32_t result = db.fn().Execute(stmt);
        EXPECT_EQ(result, c.nativeerr == 0 ? CLI_SUCCESS : CLI_ERROR) << stmt->errinfo.message;
        EXPECT_EQ(stmt->errinfo.nativeerr, c.nativeerr);
        EXPECT_EQ(binds->N, 1);
        EXPECT_EQ(binds->F, 1);
        EXPECT_EQ(binds->V[0], entry.databuf);
        EXPECT_EQ(binds->T[0], c.type);
        EXPECT_EQ(binds->L[0], c.length);
        EXPECT_EQ(binds->I[0], &entry.ind);
        EXPECT_EQ(entry.ind, c.ind);
        EXPECT_EQ(entry.indbuf, nullptr);
        EXPECT_EQ(stmt->bindready, 1);
        if (c.nativeerr != 0) {
            EXPECT_EQ(std::string(stmt->errinfo.message).rfind("ORA-00932", 0), 0u) << stmt->errinfo.message;
            EXPECT_TRUE(column(std::string("SELECT ") + c.column + " FROM vals").empty());
        } else {
            EXPECT_EQ(column(std::string("SELECT ") + c.column + " FROM vals"), std::vector<std::string>{c.stored});
        }
    }
}

// Later executions renew the indicators and the lengths of character values
// only: value addresses, datatypes and other lengths stay as first bound.
TEST_F(Binding, LaterBindingRenewsIndicatorsAndCharacterLengths) {
    db.exec("CREATE TABLE seq (n NUMBER, c VARCHAR2(10))");
    CLIStatement *stmt = db.prepared("INSERT INTO seq (n, c) VALUES (?, ?)");
    int32_t step = 0;
    int32_t step_length = 4;
    char first[16] = "abc";
    char other[16] = "zzz";
    int32_t text_length = CLI_NTS;
    CLIVarInfo &number = stmt->parmtbl[0];
    CLIVarInfo &text = stmt->parmtbl[1];
    number.databuf = &step;
    number.lenbuf = &step_length;
    number.ctype = 4;
    number.buflen = 4;
    text.databuf = first;
    text.lenbuf = &text_length;
    text.ctype = 1;
    text.buflen = sizeof first;

    const struct {
        const char *name;
        std::function<void()> change;
        int32_t result;
        int32_t text_bound_length;
        int16_t text_ind;
    } steps[] = {
        {"first execution", [] {}, CLI_SUCCESS, 3, 0},
        {"longer text, length 7",
         [&] {
             std::strcpy(first, "abcdefg");
             text_length = 7;
         },
         CLI_SUCCESS, 7, 0},
        {"databuf moved to another buffer",
         [&] {
             text.databuf = other;
             text_length = CLI_NTS;
         },
         CLI_SUCCESS, 7, 0},
        {"NULL data", [&] { text_length = CLI_NULL_DATA; }, CLI_SUCCESS, 0, -1},
        {"length -2", [&] { text_length = -2; }, CLI_ERROR, 0, 0},
        {"length 2, integer buflen changed",
         [&] {
             text_length = 2;
             number.buflen = 2;
         },
         CLI_SUCCESS, 2, 0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        ++step;
        s.change();
        sqlrt_journal_clear();
        EXPECT_EQ(db.fn().Execute(stmt), s.result) << stmt->errinfo.message;
        EXPECT_EQ(stmt->binddesc->V[1], first);
        EXPECT_EQ(stmt->binddesc->T[0], 3);
        EXPECT_EQ(stmt->binddesc->L[0], 4);
        EXPECT_EQ(stmt->binddesc->T[1], 96);
        if (s.result == CLI_SUCCESS) {
            EXPECT_EQ(stmt->binddesc->L[1], s.text_bound_length);
        }
        EXPECT_EQ(text.ind, s.text_ind);
        if (s.result == CLI_ERROR) {
            EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
            EXPECT_EQ(stmt->errinfo.message, kxtest::host_message(15, "Data Length"));
            EXPECT_TRUE(kxtest::journal().empty());
        }
    }
    const kxtest::Session::Rows expected = {
        {"1", "abc"}, {"2", "abcdefg"}, {"3", "abcdefg"}, {"4", std::nullopt}, {"6", "ab"}};
    EXPECT_EQ(db.query("SELECT n, c FROM seq ORDER BY n"), expected);
}

enum class Fault { NoDataBuffer, InvalidLength };

// A first-time binding that stops at parameter k issues nothing and leaves
// the record to bind first-time again; once fixed, every parameter is bound.
TEST_F(Binding, FirstTimeBindingStopsAtParameterK) {
    const struct {
        const char *name;
        int k;
        Fault fault;
        int32_t length;
        const char *sqlstate;
        int msgno;
        const char *argument;
    } cases[] = {
        {"no data buffer at 0", 0, Fault::NoDataBuffer, CLI_NTS, "07001", 37, nullptr},
        {"no data buffer at 2", 2, Fault::NoDataBuffer, CLI_NTS, "07001", 37, nullptr},
        {"length -5 at 1", 1, Fault::InvalidLength, -5, "S1009", 15, "Data Length"},
        {"length -2 at 2", 2, Fault::InvalidLength, -2, "S1009", 15, "Data Length"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM trio");
        CLIStatement *stmt = db.prepared("INSERT INTO trio (a, b, c) VALUES (?, ?, ?)");
        std::vector<HostValue> values = {text_value("a"), text_value("b"), text_value("c")};
        for (int i = 0; i < 3; ++i) values[i].bind(stmt->parmtbl[i], 1);
        if (c.fault == Fault::NoDataBuffer) stmt->parmtbl[c.k].databuf = nullptr;
        values[c.k].length = c.length;
        int32_t counter = -77;
        stmt->rowsptr = &counter;
        stmt->errinfo.rowcount = -55;
        stmt->curstate = CURSOR_CLOSED;
        std::strcpy(stmt->curname, "HOST");
        sqlrt_journal_clear();

        ASSERT_EQ(db.fn().Execute(stmt), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, c.sqlstate);
        EXPECT_EQ(stmt->errinfo.nativeerr, 0);
        EXPECT_EQ(stmt->errinfo.message, kxtest::host_message(c.msgno, c.argument));
        EXPECT_TRUE(kxtest::journal().empty());
        EXPECT_EQ(stmt->bindready, 0);
        for (int i = 0; i < c.k; ++i) EXPECT_EQ(stmt->binddesc->V[i], stmt->parmtbl[i].databuf) << i;
        EXPECT_EQ(counter, -77);
        EXPECT_EQ(stmt->errinfo.rowcount, -55);
        EXPECT_EQ(stmt->curstate, CURSOR_CLOSED);
        EXPECT_STREQ(stmt->curname, "HOST");

        values[c.k].length = CLI_NTS;
        stmt->parmtbl[c.k].databuf = values[c.k].bytes.data();
        ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(stmt->bindready, 1);
        EXPECT_EQ(stmt->errinfo.rowcount, 1);
        EXPECT_EQ(counter, -77);
        const kxtest::Session::Rows expected = {{"a", "b", "c"}};
        EXPECT_EQ(db.query("SELECT a, b, c FROM trio"), expected);
    }
}

// An array execution gives every parameter a fresh area of zero
// indicators, so no row is bound as NULL; the areas go when it ends.
TEST_F(Binding, ArrayExecutionBindsNoNullRows) {
    CLIStatement *stmt = db.prepared("INSERT INTO vals (n) VALUES (?)");
    std::vector<int32_t> numbers(10);
    for (int i = 0; i < 10; ++i) numbers[i] = i;
    int32_t length = CLI_NULL_DATA;
    CLIVarInfo &entry = stmt->parmtbl[0];
    entry.databuf = numbers.data();
    entry.lenbuf = &length;
    entry.ctype = 4;
    entry.buflen = 4;
    stmt->arraysize = 10;
    for (int execution = 1; execution <= 2; ++execution) {
        ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(stmt->errinfo.rowcount, 10);
        EXPECT_EQ(entry.ind, -1);
        EXPECT_EQ(entry.indbuf, nullptr);
    }
    EXPECT_EQ(column("SELECT count(n) FROM vals"), std::vector<std::string>{"20"});
    EXPECT_EQ(column("SELECT sum(n) FROM vals"), std::vector<std::string>{"90"});
}

// A query binds single indicators whatever its array size.
TEST_F(Binding, QueryBindsSingleIndicators) {
    db.exec("INSERT INTO vals (n) VALUES (4)");
    db.exec("INSERT INTO vals (n) VALUES (8)");
    CLIStatement *stmt = db.prepared("SELECT n FROM vals WHERE n > ?", 1);
    HostValue bound = kxtest::int_value(5);
    bound.bind(stmt->parmtbl[0], 4);
    stmt->arraysize = 10;
    ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(stmt->parmtbl[0].indbuf, nullptr);
    EXPECT_EQ(stmt->binddesc->I[0], &stmt->parmtbl[0].ind);
    ASSERT_EQ(db.fn().Fetch(stmt), CLI_NO_DATA);
    ASSERT_EQ(stmt->rowsdone, 1);
    std::string fetched(static_cast<const char *>(stmt->coltbl[0].databuf));
    EXPECT_EQ(fetched.substr(0, fetched.find(' ')), "8");
}

TEST_F(Binding, IndicatorAreaThatCannotBeAllocated) {
    db.exec("CREATE TABLE pairs (a NUMBER, b NUMBER)");
    CLIStatement *stmt = db.prepared("INSERT INTO pairs (a, b) VALUES (?, ?)");
    constexpr int32_t kRows = 1237;
    std::vector<int32_t> a(kRows, 1), b(kRows, 2);
    int32_t length = 4;
    for (int i = 0; i < 2; ++i) {
        stmt->parmtbl[i].databuf = i == 0 ? a.data() : b.data();
        stmt->parmtbl[i].lenbuf = &length;
        stmt->parmtbl[i].ctype = 4;
        stmt->parmtbl[i].buflen = 4;
    }
    stmt->arraysize = kRows;
    int32_t counter = -77;
    stmt->rowsptr = &counter;
    kxtest::allocation::fail_driver_allocation(2);  // the second parameter's indicator area
    sqlrt_journal_clear();

    ASSERT_EQ(db.fn().Execute(stmt), CLI_ERROR);
    kxtest::allocation::disarm();
    EXPECT_EQ(kxtest::allocation::failures(), 1);
    EXPECT_STREQ(stmt->errinfo.sqlstate, "S1001");
    EXPECT_EQ(stmt->errinfo.message, kxtest::host_message(10, "Indicator area"));
    EXPECT_TRUE(kxtest::journal().empty());
    EXPECT_EQ(counter, -77);
    EXPECT_EQ(stmt->bindready, 0);
    // The area made for the first parameter stays until its next binding.
    ASSERT_NE(stmt->parmtbl[0].indbuf, nullptr);
    EXPECT_EQ(stmt->parmtbl[0].indbuf[kRows - 1], 0);
    EXPECT_EQ(stmt->parmtbl[1].indbuf, nullptr);

    ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(counter, kRows);
    EXPECT_EQ(stmt->parmtbl[0].indbuf, nullptr);
    EXPECT_EQ(stmt->parmtbl[1].indbuf, nullptr);
    EXPECT_EQ(column("SELECT sum(a) + sum(b) FROM pairs"), std::vector<std::string>{std::to_string(3 * kRows)});
}

}  // namespace
