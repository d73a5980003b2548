// ORAExecDirect: preparation and execution in one call.
#include <cstring>
#include <string>
#include <vector>

#include "statement_fixture.h"
#include "record_diff.h"

namespace {

using kxtest::host_message;
using kxtest::text_with_markers;

class ExecDirect : public testing::Test {
protected:
    kxtest::ConnectedSession db;

    void SetUp() override {
        db.exec("CREATE TABLE d (a VARCHAR2(10), b NUMBER)");
        sqlrt_journal_clear();
    }
};

// A preparation that fails ends the call: nothing is executed and the
// cursor a query left open stays as it was.
TEST_F(ExecDirect, FailingPreparationExecutesNothing) {
    const std::string many = text_with_markers(257);
    const struct {
        const char *name;
        const char *sql;
        const char *sqlstate;
        int msgno;
        int32_t nativeerr;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"text not convertible", "INSERT INTO d VALUES ('x, 1)", "S1013", 39, 0, {}},
        {"257 markers", many.c_str(), "S1013", 21, 0, {}},
        {"database refuses", "INSERT INTO no_such_table VALUES (1)", nullptr, 0, -942, {SQLRT_PREPARE}},
    };
    uint16_t slot = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CLIStatement *stmt = db.statement("SELECT a FROM d", 1, slot++);
        ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        const std::string name = stmt->curname;
        stmt->errinfo.rowcount = 42;
        stmt->isquery = 0;
        std::strcpy(stmt->sqltext, c.sql);
        sqlrt_journal_clear();

        ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_ERROR);
        EXPECT_EQ(kxtest::journal_kinds(), c.kinds);
        EXPECT_EQ(stmt->errinfo.nativeerr, c.nativeerr);
        if (c.sqlstate) {
            EXPECT_STREQ(stmt->errinfo.sqlstate, c.sqlstate);
            EXPECT_EQ(stmt->errinfo.message, host_message(c.msgno));
        }
        EXPECT_EQ(stmt->curstate, CURSOR_OPEN);
        EXPECT_EQ(stmt->curname, name);
        EXPECT_EQ(stmt->errinfo.rowcount, 42);
        EXPECT_EQ(stmt->colcnt, 1);
    }
}

// The host gets no control between the two steps: parameter entries must
// exist and be filled before the call.  Entries beyond the markers are ignored.
TEST_F(ExecDirect, MarkersNeedEntriesFilledBeforeTheCall) {
    CLIStatement *stmt = db.statement("INSERT INTO d (a, b) VALUES (?, ? + ?)");
    ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_ERROR);
    EXPECT_STREQ(stmt->errinfo.sqlstate, "07001");
    EXPECT_EQ(stmt->errinfo.message, host_message(37));
    EXPECT_EQ(stmt->errinfo.nativeerr, 0);
    EXPECT_EQ(kxtest::journal_kinds(), std::vector<int32_t>{SQLRT_PREPARE});
    ASSERT_EQ(stmt->parmmax, 3);
    EXPECT_EQ(stmt->parmcnt, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[i]), "") << i;
    }

    kxtest::HostValue text = kxtest::text_value("alpha");
    kxtest::HostValue three = kxtest::int_value(3);
    kxtest::HostValue four = kxtest::int_value(4);
    text.bind(stmt->parmtbl[0], 1);
    three.bind(stmt->parmtbl[1], 4);
    four.bind(stmt->parmtbl[2], 4);
    sqlrt_journal_clear();
    ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    const std::vector<int32_t> kinds = {SQLRT_PREPARE, SQLRT_EXECUTE};
    EXPECT_EQ(kxtest::journal_kinds(), kinds);
    EXPECT_EQ(stmt->errinfo.rowcount, 1);
    EXPECT_EQ(stmt->curstate, CURSOR_NONE);

    std::strcpy(stmt->sqltext, "INSERT INTO d (a, b) VALUES (?, ?)");
    ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(stmt->binddesc->N, 2);
    EXPECT_EQ(stmt->parmmax, 3);
    const kxtest::Session::Rows expected = {{"alpha", "3"}, {"alpha", "7"}};
    EXPECT_EQ(db.query("SELECT a, b FROM d ORDER BY b"), expected);
}

// Every call prepares anew on the record's descriptors and binds afresh;
// nothing accumulates.
TEST_F(ExecDirect, RepeatedCallsLoseNoDescriptor) {
    const int32_t before = sqlrt_live_descriptors();
    CLIStatement *stmt = db.statement("INSERT INTO d (a, b) VALUES (?, ?)");
    ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_ERROR);  // no entries yet
    std::vector<char> texts(10 * 4, 'x');
    std::vector<int32_t> numbers(10, 5);
    int32_t text_length = 4;
    int32_t number_length = 4;
    CLIVarInfo &text = stmt->parmtbl[0];
    text.databuf = texts.data();
    text.lenbuf = &text_length;
    text.ctype = 1;
    CLIVarInfo &number = stmt->parmtbl[1];
    number.databuf = numbers.data();
    number.lenbuf = &number_length;
    number.ctype = 4;
    number.buflen = 4;
    int32_t counter = 0;
    stmt->rowsptr = &counter;

    const struct {
        const char *sql;
        int32_t isquery;
        int32_t arraysize;
    } calls[] = {
        {"INSERT INTO d (a, b) VALUES (?, ?)", 0, 10},
        {"SELECT a, b FROM d WHERE a = ?", 1, 0},
        {"DELETE FROM d WHERE a = ?", 0, 0},
    };
    for (int i = 0; i < 100; ++i) {
        const auto &call = calls[i % 3];
        SCOPED_TRACE(std::to_string(i) + ": " + call.sql);
        std::strcpy(stmt->sqltext, call.sql);
        stmt->isquery = call.isquery;
        stmt->arraysize = call.arraysize;
        ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        if (call.isquery == 1) {
            ASSERT_EQ(db.fn().Fetch(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        } else {
            EXPECT_EQ(stmt->errinfo.rowcount, 10);
        }
        if (call.arraysize != 0) {
            EXPECT_EQ(counter, 10);
        }
        EXPECT_EQ(sqlrt_live_descriptors(), before + 2);
    }
    ASSERT_EQ(db.fn().FreeStmt(stmt, FREE_DROP), CLI_SUCCESS);
    EXPECT_EQ(sqlrt_live_descriptors(), before);
}

// Selectors out of range prepare nothing and the execution step still runs.
TEST_F(ExecDirect, OutOfRangeSelectorsRunBothSteps) {
    CLIConnection *nowhere = db.unconnected(16, "nowhere");
    const struct {
        const char *sql;
        int32_t isquery;
        int32_t curstate;
        const char *curname;
    } cases[] = {
        {"INSERT INTO d VALUES ('x', 1)", 0, CURSOR_NONE, ""},
        {"SELECT a FROM d", 1, CURSOR_OPEN, "SQLCUR160"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        CLIStatement *stmt = db.statement(c.sql, c.isquery, 0, nowhere);
        stmt->errinfo.rowcount = 3;
        stmt->curstate = CURSOR_CLOSED;
        sqlrt_journal_clear();
        ASSERT_EQ(db.fn().ExecDirect(stmt), CLI_SUCCESS);
        EXPECT_TRUE(kxtest::journal().empty());
        EXPECT_EQ(stmt->errinfo.rowcount, 0);
        EXPECT_EQ(stmt->curstate, c.curstate);
        EXPECT_STREQ(stmt->curname, c.curname);
    }
}

}  // namespace
