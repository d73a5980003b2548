// The column set-up of ORAFetch on real columns: the buffers it makes or
// takes from the host, the select-list descriptor entries it writes, and the
// records and values it refuses.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "driver_fixture.h"
#include "fetch_support.h"
#include "statement_fixture.h"
#include "record_diff.h"

namespace {

using kxtest::journal_of;
using kxtest::names;
using kxtest::value_at;

// One column of each kind the driver describes, and one row of values.
constexpr const char *kKindsTable =
    "CREATE TABLE kinds (v VARCHAR2(30), n102 NUMBER(10,2), n5m2 NUMBER(5,-2), n38 NUMBER(38), i INTEGER,"
    " small NUMBER(2,5), f NUMBER, d DATE, c CHAR(4), l LONG, r RAW(8), lr LONG RAW)";
constexpr const char *kKindsRow =
    "INSERT INTO kinds VALUES ('hello', -12345678.91, -12300, 12345, 7, -.00012, 2.5,"
    " TO_DATE('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'), 'ab', 'long text', NULL, NULL)";

template <typename T>
std::string bytes_of(T value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

class FetchSetUp : public testing::Test {
protected:
    kxtest::ConnectedSession db{kxtest::context_variant(), kxtest::numbered_rows(3)};

    void SetUp() override {
        db.exec(kKindsTable);
        db.exec(kKindsRow);
    }
    void TearDown() override { kxtest::allocation::disarm(); }

    kxtest::Record<CLIStatement> open(const std::string &sql, int32_t arraysize = 0) {
        return kxtest::open_query(db.fn(), db.conn(), sql, arraysize);
    }
    void drop(CLIStatement *stmt) { EXPECT_EQ(db.fn().FreeStmt(stmt, FREE_DROP), CLI_SUCCESS); }
};

struct DriverMadeCase {
    const char *column;
    int16_t sqltype;  // as described
    int32_t buflen;   // width of one value once the set-up ran
    int16_t type;     // T
    bool transfer;    // fetched through a transfer area
    std::optional<std::string> value;
};

// Columns the host leaves unbound get buffers of the driver's own and are
// fetched as text; NUMBER widths make room for sign, point and the zeros of
// the scale.
TEST_F(FetchSetUp, DriverMadeBuffersByColumnKind) {
    const DriverMadeCase cases[] = {
        {"v", 12, 30, 9, true, "hello"},
        {"n102", 2, 12, 1, false, "-12345678.91"},
        {"n5m2", 2, 9, 1, false, "-12300"},
        {"n38", 2, 40, 1, false, "12345"},
        {"i", 2, 40, 1, false, "7"},
        {"small", 2, 7, 1, false, "-.00012"},
        {"f", 6, 38, 1, false, "2.5"},
        {"d", 93, 19, 1, false, "2024-03-05 14:07:09"},
        {"c", 1, 4, 1, false, "ab"},
        {"l", 12, 32760, 8, false, "long text"},
        {"r", 22, 8, 24, false, std::nullopt},
        {"lr", 22, 32760, 24, false, std::nullopt},
    };
    for (int32_t arraysize : {0, 3}) {
        SCOPED_TRACE(arraysize == 0 ? "single rows" : "arrays");
        const size_t rows = arraysize == 0 ? 1 : static_cast<size_t>(arraysize);
        auto stmt = open("SELECT v, n102, n5m2, n38, i, small, f, d, c, l, r, lr FROM kinds", arraysize);
        ASSERT_EQ(stmt->colcnt, 12);
        EXPECT_EQ(db.fn().Fetch(stmt.get()), arraysize == 0 ? CLI_SUCCESS : CLI_NO_DATA)
            << stmt->errinfo.message;
        const SQLDA &select = *stmt->seldesc;
        EXPECT_EQ(select.N, 12);
        for (int32_t i = 0; i < stmt->colcnt; ++i) {
            const DriverMadeCase &c = cases[i];
            const CLIVarInfo &e = stmt->coltbl[i];
            SCOPED_TRACE(c.column);
            EXPECT_EQ(e.sqltype, c.sqltype);
            EXPECT_EQ(e.buflen, c.buflen);
            EXPECT_EQ(e.ctype, 1);
            EXPECT_EQ(e.ownbufs, 1);
            EXPECT_EQ(e.hostval, 0);
            ASSERT_NE(e.lenbuf, nullptr);
            ASSERT_NE(e.databuf, nullptr);
            EXPECT_GE(malloc_usable_size(e.lenbuf), rows * sizeof(int32_t));
            EXPECT_GE(malloc_usable_size(e.databuf), rows * static_cast<size_t>(e.buflen + 1));
            EXPECT_EQ(select.T[i], c.type);
            EXPECT_EQ(select.L[i], c.transfer ? e.fetchlen : e.buflen);
            if (c.transfer) {
                EXPECT_EQ(e.fetchlen, e.buflen + 2);
            }
            if (arraysize == 0 && c.transfer) {
                ASSERT_NE(e.xferbuf, nullptr);
                EXPECT_EQ(select.V[i], e.xferbuf);
                EXPECT_GE(malloc_usable_size(e.xferbuf), static_cast<size_t>(e.fetchlen));
            } else if (c.transfer) {
                EXPECT_EQ(e.xferbuf, nullptr);  // gone with its fetch
                EXPECT_NE(select.V[i], e.databuf);
            } else {
                EXPECT_EQ(e.xferbuf, nullptr);
                EXPECT_EQ(select.V[i], e.databuf);
            }
            EXPECT_EQ(e.indbuf, nullptr);
            EXPECT_EQ(select.I[i], &e.ind);
            EXPECT_EQ(value_at(e, 0), c.value);
        }
        drop(stmt.get());
    }
}

TEST_F(FetchSetUp, NumberWidthOfAZeroBuflenIsForty) {
    auto stmt = open("SELECT n102 FROM kinds");
    stmt->coltbl[0].buflen = 0;
    ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(stmt->coltbl[0].buflen, 40);
    EXPECT_EQ(value_at(stmt->coltbl[0], 0), "-12345678.91");
    drop(stmt.get());
}

// A width that does not fit the size computation is missing memory, not a
// wrapped size; once the host repairs it the column is set up once.
TEST_F(FetchSetUp, NumberWidthThatWouldOverflowIsRefused) {
    const struct {
        const char *column;
        int32_t buflen;
        int32_t width;  // of the repaired buflen 10
    } cases[] = {
        {"n102", INT32_MAX, 12},
        {"n5m2", INT32_MAX - 3, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        auto stmt = open(std::string("SELECT ") + c.column + " FROM kinds");
        stmt->coltbl[0].buflen = c.buflen;
        sqlrt_journal_clear();
        EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1001");
        EXPECT_TRUE(names(stmt->errinfo, "Data area")) << stmt->errinfo.message;
        EXPECT_TRUE(journal_of(SQLRT_FETCH).empty());
        EXPECT_EQ(stmt->fetchstate, 0);
        EXPECT_EQ(stmt->coltbl[0].databuf, nullptr);
        EXPECT_EQ(stmt->coltbl[0].ownbufs, 0);

        stmt->coltbl[0].buflen = 10;
        ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(stmt->coltbl[0].buflen, c.width);
        drop(stmt.get());
    }
}

struct HostCase {
    const char *name;
    const char *column;
    int16_t ctype;
    int32_t buflen;
    int32_t arraysize;
    // expectations
    int32_t result;
    int16_t type;    // T
    int32_t length;  // L
    std::string bytes;  // start of the row in databuf
    int32_t length_value;
};

// A buffer the host binds keeps its ctype, buflen and ownership; the
// descriptor entry follows the host's data type.
TEST_F(FetchSetUp, HostBoundBuffersByDataType) {
    const auto refused = [](const char *name, const char *column, int16_t ctype, int32_t buflen, int32_t arraysize) {
        return HostCase{name, column, ctype, buflen, arraysize, CLI_ERROR, 0, 0, "", 0};
    };
    const HostCase cases[] = {
        {"int32", "n38", 4, 4, 0, CLI_SUCCESS, 3, 4, bytes_of<int32_t>(12345), 4},
        {"int32 in 8 bytes", "n38", 4, 8, 0, CLI_SUCCESS, 3, 4, bytes_of<int32_t>(12345), 8},
        {"int32 array", "n38", 4, 4, 2, CLI_NO_DATA, 3, 4, bytes_of<int32_t>(12345), 4},
        refused("int32 array at a stride of 8", "n38", 4, 8, 2),
        {"ctype 2", "n38", 2, 4, 0, CLI_SUCCESS, 3, 4, bytes_of<int32_t>(12345), 4},
        refused("ctype 2 in 3 bytes", "n38", 2, 3, 0),
        {"int16", "i", 5, 2, 0, CLI_SUCCESS, 3, 2, bytes_of<int16_t>(7), 2},
        {"int64", "n38", 5, 8, 0, CLI_SUCCESS, 3, 8, bytes_of<int64_t>(12345), 8},
        {"double", "f", 6, 8, 0, CLI_SUCCESS, 4, 8, bytes_of<double>(2.5), 8},
        {"float", "f", 8, 4, 0, CLI_SUCCESS, 4, 4, bytes_of<float>(2.5f), 4},
        {"ctype 30 as text", "i", 30, 10, 0, CLI_SUCCESS, 1, 10, "7         ", 10},
        {"text through the transfer area", "v", 1, 5, 0, CLI_SUCCESS, 9, 32, std::string("hello\0", 6), 5},
        {"number text in the host's width", "n102", 1, 6, 0, CLI_SUCCESS, 1, 6, std::string("-12345\0", 7), 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stmt = open(std::string("SELECT ") + c.column + " FROM kinds", c.arraysize);
        const size_t rows = c.arraysize == 0 ? 1 : static_cast<size_t>(c.arraysize);
        std::vector<char> data(rows * static_cast<size_t>(c.buflen) + 1, '\x5a');
        std::vector<int32_t> lengths(rows, 99);
        CLIVarInfo &e = stmt->coltbl[0];
        e.databuf = data.data();
        e.lenbuf = lengths.data();
        e.ctype = c.ctype;
        e.buflen = c.buflen;
        e.hostval = 77;
        sqlrt_journal_clear();

        EXPECT_EQ(db.fn().Fetch(stmt.get()), c.result) << stmt->errinfo.message;
        EXPECT_EQ(e.databuf, data.data());
        EXPECT_EQ(e.lenbuf, lengths.data());
        EXPECT_EQ(e.ctype, c.ctype);
        EXPECT_EQ(e.buflen, c.buflen);
        EXPECT_EQ(e.ownbufs, 0);
        EXPECT_EQ(e.hostval, 77);
        if (c.result == CLI_ERROR) {
            EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
            EXPECT_TRUE(names(stmt->errinfo, "Data Length")) << stmt->errinfo.message;
            EXPECT_TRUE(journal_of(SQLRT_FETCH).empty());
            EXPECT_EQ(stmt->fetchstate, 0);
        } else {
            const SQLDA &select = *stmt->seldesc;
            EXPECT_EQ(select.T[0], c.type);
            EXPECT_EQ(select.L[0], c.length);
            if (c.arraysize == 0) {
                EXPECT_EQ(select.V[0], c.type == 9 ? e.xferbuf : e.databuf);
            }
            EXPECT_EQ(std::string(data.data(), c.bytes.size()), c.bytes);
            EXPECT_EQ(lengths[0], c.length_value);
        }
        drop(stmt.get());
    }
}

// A pair the host hands over (ownbufs 1) is used as it stands, whatever the
// mode and however the array size changes, and the release frees it: the
// driver never reallocates memory it did not make.
TEST_F(FetchSetUp, HandedOverPairIsNeverReallocated) {
    const struct {
        const char *name;
        int32_t arraysizes[2];  // of the first and the second fetch
        const char *second_row;  // first row of the second fetch
    } cases[] = {
        {"single rows", {0, 0}, "2"},
        {"arrays growing", {1, 2}, "2"},
        {"single row, then an array", {0, 2}, "2"},
    };
    constexpr int32_t kRows = 2, kWidth = 12;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stmt = open("SELECT id, name FROM t ORDER BY id", c.arraysizes[0]);
        for (int32_t i = 0; i < stmt->colcnt; ++i) {
            CLIVarInfo &e = stmt->coltbl[i];
            e.lenbuf = static_cast<int32_t *>(std::calloc(kRows, sizeof(int32_t)));
            e.databuf = std::calloc(kRows, kWidth + 1);
            e.buflen = kWidth;
            e.ctype = 1;
            e.ownbufs = 1;
        }
        const CLIVarInfo &id = stmt->coltbl[0], &name = stmt->coltbl[1];
        kxtest::allocation::count_reallocs_of({id.lenbuf, id.databuf, name.lenbuf, name.databuf});

        ASSERT_NE(db.fn().Fetch(stmt.get()), CLI_ERROR) << stmt->errinfo.message;
        EXPECT_EQ(value_at(stmt->coltbl[1], 0), "name1");
        stmt->arraysize = c.arraysizes[1];
        ASSERT_NE(db.fn().Fetch(stmt.get()), CLI_ERROR) << stmt->errinfo.message;
        EXPECT_EQ(value_at(stmt->coltbl[0], 0), c.second_row);
        EXPECT_EQ(kxtest::allocation::reallocs_counted(), 0);
        EXPECT_EQ(stmt->coltbl[0].buflen, kWidth);
        kxtest::allocation::disarm();
        drop(stmt.get());  // frees the pairs: a leak would show in the sanitizer build
    }
}

// A host data type that the type map does not name keeps the described
// datatype, which the FETCH then refuses for a NUMBER.
TEST_F(FetchSetUp, UnmappedDataTypeKeepsTheDescribedType) {
    auto stmt = open("SELECT n38 FROM kinds");
    char data[16] = {};
    stmt->coltbl[0].databuf = data;
    stmt->coltbl[0].ctype = 3;
    stmt->coltbl[0].buflen = 6;
    EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_ERROR);
    EXPECT_EQ(stmt->seldesc->T[0], 2);
    EXPECT_EQ(stmt->seldesc->L[0], 6);
    EXPECT_EQ(stmt->seldesc->V[0], data);
    EXPECT_EQ(stmt->errinfo.nativeerr, -932);
    drop(stmt.get());
}

// Values the set-up refuses: nothing is fetched, and once the host corrects
// the record the next call builds the set-up and fetches.
TEST_F(FetchSetUp, RefusedLengthsAndArraySizes) {
    const struct {
        const char *name;
        void (*spoil)(CLIStatement &);
        void (*repair)(CLIStatement &);
        const char *argument;
    } cases[] = {
        {"negative buflen", [](CLIStatement &s) { s.coltbl[1].buflen = -1; },
         [](CLIStatement &s) { s.coltbl[1].buflen = 10; }, "Data Length"},
        {"negative fetchlen", [](CLIStatement &s) { s.coltbl[1].fetchlen = -2; },
         [](CLIStatement &s) { s.coltbl[1].fetchlen = 12; }, "Data Length"},
        {"negative arraysize", [](CLIStatement &s) { s.arraysize = -1; }, [](CLIStatement &s) { s.arraysize = 0; },
         "Array Size"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stmt = open("SELECT id, name FROM t ORDER BY id");
        c.spoil(*stmt);
        sqlrt_journal_clear();
        EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_TRUE(names(stmt->errinfo, c.argument)) << stmt->errinfo.message;
        EXPECT_EQ(stmt->errinfo.nativeerr, 0);
        EXPECT_EQ(stmt->fetchstate, 0);
        EXPECT_EQ(stmt->fetchactive, 1);
        EXPECT_TRUE(journal_of(SQLRT_FETCH).empty());

        c.repair(*stmt);
        ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(value_at(stmt->coltbl[0], 0), "1");
        EXPECT_EQ(value_at(stmt->coltbl[1], 0), "name1");
        drop(stmt.get());
    }
}

// Records whose select list the set-up cannot walk are refused before
// anything is issued or touched.
TEST_F(FetchSetUp, RecordsWithoutAUsableSelectListAreRefused) {
    SQLDA *descriptor = sqlald(256, 80, 30);
    std::vector<CLIVarInfo> entries(300);
    const struct {
        const char *name;
        bool seldesc;
        int32_t colmax;
        int32_t colcnt;
        bool coltbl;
    } cases[] = {
        {"no select-list descriptor", false, 0, 0, false},
        {"columns without entries", true, 2, 2, false},
        {"more columns than entries", true, 2, 3, true},
        {"a negative column count", true, 2, -1, true},
        {"more columns than the descriptor holds", true, 300, 257, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stmt = kxtest::statement(db.conn(), 0, "", 1);
        stmt->seldesc = c.seldesc ? descriptor : nullptr;
        stmt->colmax = c.colmax;
        stmt->colcnt = c.colcnt;
        stmt->coltbl = c.coltbl ? entries.data() : nullptr;
        stmt->arraysize = 2;
        auto before = kxtest::zeroed<CLIStatement>();
        std::memcpy(before.get(), stmt.get(), sizeof(CLIStatement));
        sqlrt_journal_clear();

        EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_TRUE(names(stmt->errinfo, "Statement")) << stmt->errinfo.message;
        EXPECT_TRUE(kxtest::journal().empty());
        EXPECT_EQ(stmt->fetchactive, 1);
        before->fetchactive = 1;
        std::memcpy(&before->errinfo, &stmt->errinfo, sizeof(CLIErrorInfo));
        EXPECT_EQ(kxtest::differences(*before, *stmt), "");
    }
    for (const CLIVarInfo &e : entries) EXPECT_EQ(e.databuf, nullptr);
    sqlclu(descriptor);
}

// A cursor with an empty select list is fetched all the same.
TEST_F(FetchSetUp, NoColumnsStillFetches) {
    auto stmt = open("UPDATE t SET name = name WHERE id < 0");
    ASSERT_EQ(stmt->colcnt, 0);
    sqlrt_journal_clear();
    EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_NO_DATA);
    const auto fetches = journal_of(SQLRT_FETCH);
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].has_desc, 1);
    EXPECT_EQ(fetches[0].desc_n, 0);
    EXPECT_EQ(stmt->fetchstate, 1);
    drop(stmt.get());
}

// Single rows: the set-up of the first call serves the later ones.  Arrays:
// the set-up runs at every call, keeps the driver's buffers, and never widens
// a NUMBER twice.
TEST_F(FetchSetUp, LaterCallsKeepTheBuffers) {
    auto stmt = open("SELECT id, name FROM t ORDER BY id");
    ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS);
    const CLIVarInfo first_id = stmt->coltbl[0];
    const CLIVarInfo first_name = stmt->coltbl[1];
    const int16_t type = stmt->seldesc->T[1];
    ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS);
    EXPECT_EQ(stmt->coltbl[0].databuf, first_id.databuf);
    EXPECT_EQ(stmt->coltbl[0].buflen, 7);
    EXPECT_EQ(stmt->coltbl[1].xferbuf, first_name.xferbuf);
    EXPECT_EQ(stmt->coltbl[1].lenbuf, first_name.lenbuf);
    EXPECT_EQ(stmt->seldesc->V[1], first_name.xferbuf);
    EXPECT_EQ(stmt->seldesc->T[1], type);
    EXPECT_EQ(value_at(stmt->coltbl[1], 0), "name2");
    drop(stmt.get());

    stmt = open("SELECT id, name FROM t ORDER BY id", 1);
    ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS);
    void *own_data = stmt->coltbl[0].databuf;
    ASSERT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS);
    EXPECT_EQ(stmt->coltbl[0].databuf, own_data);
    EXPECT_EQ(stmt->coltbl[0].buflen, 7);
    EXPECT_EQ(stmt->seldesc->L[0], 7);
    EXPECT_EQ(value_at(stmt->coltbl[0], 0), "2");
    drop(stmt.get());
}

}  // namespace
