// Memory that the driver cannot get: the k-th allocation the loaded driver
// makes fails, and a test checks the report, what the failure leaves behind,
// and that a retry works.
// Leaks show in the sanitizer build.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "driver_fixture.h"
#include "fetch_support.h"
#include "statement_fixture.h"

namespace {

using kxtest::journal_of;
using kxtest::names;
using kxtest::value_at;
using kxtest::allocation::disarm;
using kxtest::allocation::failures;

void arm(int k) { kxtest::allocation::fail_driver_allocation(k); }

class AllocationFaults : public testing::Test {
protected:
    kxtest::ConnectedSession db{kxtest::context_variant(), kxtest::numbered_rows(25)};

    void TearDown() override { disarm(); }
    CLIDbmsFunctions &fn() { return db.fn(); }

    // An injected failure was reported as missing memory for `area`.
    static void expect_no_memory(const CLIStatement &stmt, const char *area) {
        EXPECT_EQ(failures(), 1);
        EXPECT_STREQ(stmt.errinfo.sqlstate, "S1001");
        EXPECT_EQ(stmt.errinfo.nativeerr, 0);
        EXPECT_TRUE(names(stmt.errinfo, area)) << stmt.errinfo.message;
    }
    static void expect_numbered(const CLIStatement &stmt, int32_t rows, int first_id) {
        for (int32_t r = 0; r < rows; ++r) {
            EXPECT_EQ(value_at(stmt.coltbl[0], r), std::to_string(first_id + r));
            EXPECT_EQ(value_at(stmt.coltbl[1], r), kxtest::numbered_name(first_id + r));
            EXPECT_EQ(value_at(stmt.coltbl[2], r), kxtest::numbered_note(first_id + r));
        }
    }
};

struct Area {
    const char *name;
    int32_t column;
};
constexpr Area kLengths0{"Data Length area", 0}, kData0{"Data area", 0}, kIndicators0{"Indicator area", 0};
constexpr Area kLengths1{"Data Length area", 1}, kData1{"Data area", 1}, kTransfer1{"Transfer area", 1},
    kIndicators1{"Indicator area", 1};
constexpr Area kLengths2{"Data Length area", 2}, kData2{"Data area", 2}, kTransfer2{"Transfer area", 2},
    kIndicators2{"Indicator area", 2};

// Every allocation of the column set-up fails in turn: the call reports the
// area, runs no FETCH and leaves the set-up to be built again; the retry
// delivers the rows.  The driver's NUMBER width (7 for NUMBER(5)) is taken once.
TEST_F(AllocationFaults, ColumnSetUpFailsAtEachAllocation) {
    const struct {
        const char *name;
        int32_t first_arraysize;  // 0: no fetch before the one that fails
        int32_t arraysize;
        std::vector<Area> areas;  // the driver's allocations, in order
    } cases[] = {
        {"single rows", 0, 0, {kLengths0, kData0, kLengths1, kData1, kTransfer1, kLengths2, kData2, kTransfer2}},
        {"arrays",
         0,
         4,
         {kLengths0, kData0, kIndicators0, kLengths1, kData1, kTransfer1, kIndicators1, kLengths2, kData2, kTransfer2,
          kIndicators2}},
        {"arrays growing from 2 to 5 rows",
         2,
         5,
         {kLengths0, kData0, kIndicators0, kLengths1, kData1, kTransfer1, kIndicators1, kLengths2, kData2, kTransfer2,
          kIndicators2}},
    };
    for (const auto &c : cases) {
        for (size_t k = 1; k <= c.areas.size() + 1; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(k));
            auto stmt = kxtest::open_query(fn(), db.conn(), "SELECT id, name, note FROM t ORDER BY id",
                                           c.first_arraysize);
            if (c.first_arraysize != 0) {
                ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS);
            }
            const int first_id = c.first_arraysize + 1;
            const int32_t rows = c.arraysize == 0 ? 1 : c.arraysize;
            stmt->arraysize = c.arraysize;
            sqlrt_journal_clear();

            arm(static_cast<int>(k));
            const int32_t rc = fn().Fetch(stmt.get());
            disarm();
            if (k > c.areas.size()) {
                EXPECT_EQ(failures(), 0);  // no allocation beyond the list
                EXPECT_EQ(rc, CLI_SUCCESS) << stmt->errinfo.message;
            } else {
                const Area &area = c.areas[k - 1];
                EXPECT_EQ(rc, CLI_ERROR);
                expect_no_memory(*stmt, area.name);
                EXPECT_EQ(stmt->fetchstate, 0);
                EXPECT_TRUE(journal_of(SQLRT_FETCH).empty());
                const CLIVarInfo &failed = stmt->coltbl[area.column];
                const bool own_buffer_area = std::strncmp(area.name, "Data", 4) == 0;
                if (c.first_arraysize == 0 && own_buffer_area) {  // nothing half made stays
                    EXPECT_EQ(failed.lenbuf, nullptr);
                    EXPECT_EQ(failed.databuf, nullptr);
                    EXPECT_EQ(failed.ownbufs, 0);
                }
                ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
            }
            EXPECT_EQ(stmt->coltbl[0].buflen, 7);
            expect_numbered(*stmt, rows, first_id);
            EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
        }
    }
}

// The parameter entries grow at a preparation: a failure keeps the entries
// the record had, and the next preparation grows them.
TEST_F(AllocationFaults, ParameterAreaGrowth) {
    auto stmt = kxtest::statement(db.conn(), 0, "SELECT id FROM t WHERE id > ? ORDER BY id", 1);
    arm(1);
    EXPECT_EQ(fn().Prepare(stmt.get()), CLI_ERROR);
    disarm();
    expect_no_memory(*stmt, "Parameter area");
    EXPECT_EQ(stmt->parmtbl, nullptr);
    EXPECT_EQ(stmt->parmmax, 0);
    EXPECT_EQ(stmt->parmcnt, 1);

    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    std::vector<int32_t> bounds = {20, 24, 0};
    kxtest::bind_integer(stmt->parmtbl[0], &bounds[0]);
    CLIVarInfo *const one_entry = stmt->parmtbl;

    std::strcpy(stmt->sqltext, "SELECT id FROM t WHERE id > ? AND id < ? AND id <> ? ORDER BY id");
    arm(1);
    EXPECT_EQ(fn().Prepare(stmt.get()), CLI_ERROR);
    disarm();
    expect_no_memory(*stmt, "Parameter area");
    EXPECT_EQ(stmt->parmtbl, one_entry);
    EXPECT_EQ(stmt->parmmax, 1);
    EXPECT_EQ(stmt->parmtbl[0].databuf, &bounds[0]);

    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(stmt->parmmax, 3);
    EXPECT_EQ(stmt->parmtbl[0].databuf, &bounds[0]);
    EXPECT_EQ(stmt->parmtbl[1].databuf, nullptr);
    kxtest::bind_integer(stmt->parmtbl[1], &bounds[1]);
    kxtest::bind_integer(stmt->parmtbl[2], &bounds[2]);
    ASSERT_EQ(fn().Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    for (const char *id : {"21", "22", "23"}) {
        ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(value_at(stmt->coltbl[0], 0), id);
    }
    EXPECT_EQ(fn().Fetch(stmt.get()), CLI_NO_DATA);
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

// The column entries grow when a query is described: a failure keeps the
// entries the record had, and the next execution describes the query again.
TEST_F(AllocationFaults, SelectListAreaGrowth) {
    auto stmt = kxtest::statement(db.conn(), 0, "SELECT id FROM t ORDER BY id", 1);
    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS);
    arm(1);
    EXPECT_EQ(fn().Execute(stmt.get()), CLI_ERROR);
    disarm();
    expect_no_memory(*stmt, "Select-List area");
    EXPECT_EQ(stmt->coltbl, nullptr);
    EXPECT_EQ(stmt->colmax, 0);
    ASSERT_EQ(fn().Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS);
    EXPECT_EQ(value_at(stmt->coltbl[0], 0), "1");
    CLIVarInfo *const one_entry = stmt->coltbl;

    std::strcpy(stmt->sqltext, "SELECT id, name, note FROM t ORDER BY id");
    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS);
    arm(1);
    EXPECT_EQ(fn().Execute(stmt.get()), CLI_ERROR);
    disarm();
    expect_no_memory(*stmt, "Select-List area");
    EXPECT_EQ(stmt->coltbl, one_entry);
    EXPECT_EQ(stmt->colmax, 1);
    ASSERT_EQ(fn().Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(stmt->colcnt, 3);
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    expect_numbered(*stmt, 1, 1);
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

// An array execution gives each parameter an indicator area per execution:
// a failure at any of them executes nothing, and the retry binds anew.
TEST_F(AllocationFaults, IndicatorAreasOfAnArrayExecution) {
    kxtest::seed_database(db.file(), "CREATE TABLE pairs (a NUMBER(5), b NUMBER(5));");
    auto stmt = kxtest::statement(db.conn(), 0, "INSERT INTO pairs VALUES (?, ?)");
    stmt->arraysize = 3;
    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    std::vector<int32_t> a = {1, 2, 3}, b = {10, 20, 30};
    kxtest::bind_integer(stmt->parmtbl[0], a.data());
    kxtest::bind_integer(stmt->parmtbl[1], b.data());
    for (int k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        sqlrt_journal_clear();
        arm(k);
        const int32_t rc = fn().Execute(stmt.get());
        disarm();
        if (failures() == 0) {
            EXPECT_EQ(k, 3);  // one area per parameter
            EXPECT_EQ(rc, CLI_SUCCESS) << stmt->errinfo.message;
            break;
        }
        EXPECT_EQ(rc, CLI_ERROR);
        expect_no_memory(*stmt, "Indicator area");
        EXPECT_TRUE(journal_of(SQLRT_EXECUTE).empty());
        ASSERT_LT(k, 10);
    }
    db.fn().Transact(db.conn(), TRANSACT_COMMIT);
    EXPECT_EQ(kxtest::sqlite_column(db.file(), "SELECT a * 100 + b FROM pairs ORDER BY a"),
              (std::vector<std::string>{"110", "220", "330"}));
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

// A whole statement life in which the k-th driver allocation fails, for
// every k: the failing call reports missing memory, its retry works, and the
// life ends with the right rows.
TEST_F(AllocationFaults, EveryAllocationOfAStatementLife) {
    const int32_t live = sqlrt_live_descriptors();
    for (int k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        ASSERT_LT(k, 100);
        arm(k);
        bool injected = false;
        // Runs one step; a step hit by the injection must report it and then work.
        const auto step = [&](CLIStatement &stmt, auto &&call) {
            int32_t rc = call();
            if (failures() == 1 && !injected) {
                injected = true;
                EXPECT_EQ(rc, CLI_ERROR);
                EXPECT_STREQ(stmt.errinfo.sqlstate, "S1001");
                disarm();
                rc = call();
            }
            return rc;
        };
        std::vector<int32_t> lowest = {3};
        auto stmt = kxtest::statement(db.conn(), 0, "SELECT id, name, note FROM t WHERE id > ? ORDER BY id", 1);
        stmt->arraysize = 4;
        ASSERT_EQ(step(*stmt, [&] { return fn().Prepare(stmt.get()); }), CLI_SUCCESS) << stmt->errinfo.message;
        kxtest::bind_integer(stmt->parmtbl[0], &lowest[0]);
        ASSERT_EQ(step(*stmt, [&] { return fn().Execute(stmt.get()); }), CLI_SUCCESS) << stmt->errinfo.message;
        int id = 4;
        for (int32_t rc = CLI_SUCCESS; rc == CLI_SUCCESS;) {
            const int32_t before = stmt->rowsdone;
            rc = step(*stmt, [&] { return fn().Fetch(stmt.get()); });
            ASSERT_NE(rc, CLI_ERROR) << stmt->errinfo.message;
            expect_numbered(*stmt, stmt->rowsdone - before, id);
            id += stmt->rowsdone - before;
            stmt->arraysize = 6;  // the driver's buffers grow at the next call
        }
        EXPECT_EQ(id, 26);
        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
        disarm();
        EXPECT_EQ(sqlrt_live_descriptors(), live);
        if (!injected) break;
    }
}

}  // namespace
