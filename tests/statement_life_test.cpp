// Whole statement lives, repeated: every prepare, execute, fetch and drop
// gives back what it took.  Leaks of memory show in the sanitizer build.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "fetch_support.h"
#include "statement_fixture.h"

namespace {

using kxtest::value_at;

constexpr int kRows = 12;

class StatementLife : public testing::Test {
protected:
    kxtest::ConnectedSession db{kxtest::context_variant(), kxtest::numbered_rows(kRows)};
};

// Single rows and arrays of two sizes, the driver's buffers and the host's,
// on every statement slot.
TEST_F(StatementLife, ThousandLivesLoseNoDescriptor) {
    CLIDbmsFunctions &fn = db.fn();
    const int32_t live = sqlrt_live_descriptors();
    for (int life = 0; life < 1000; ++life) {
        SCOPED_TRACE("life " + std::to_string(life));
        const int32_t arraysize = life % 3 == 0 ? 0 : life % 3 == 1 ? 5 : kRows;
        const size_t rows = arraysize == 0 ? 1 : static_cast<size_t>(arraysize);
        std::vector<int32_t> lowest = {life % 4};
        auto stmt = kxtest::open_query(fn, db.conn(), "SELECT id, name FROM t WHERE id > ? ORDER BY id", lowest,
                                       arraysize, static_cast<uint16_t>(life % 16));
        ASSERT_EQ(stmt->colcnt, 2);
        std::vector<char> names(rows * 10 + 1);
        std::vector<int32_t> name_lengths(rows);
        if (life % 2 == 0) {
            stmt->coltbl[1].databuf = names.data();
            stmt->coltbl[1].lenbuf = name_lengths.data();
            stmt->coltbl[1].ctype = 1;
        }

        int id = lowest[0] + 1;
        for (;;) {
            const int32_t before = stmt->rowsdone;
            const int32_t rc = fn.Fetch(stmt.get());
            ASSERT_NE(rc, CLI_ERROR) << stmt->errinfo.message;
            const int32_t delivered = arraysize == 0 ? (rc == CLI_SUCCESS ? 1 : 0) : stmt->rowsdone - before;
            for (int32_t r = 0; r < delivered; ++r, ++id) {
                ASSERT_EQ(value_at(stmt->coltbl[0], r), std::to_string(id));
                ASSERT_EQ(value_at(stmt->coltbl[1], r), kxtest::numbered_name(id));
            }
            if (rc == CLI_NO_DATA) break;
        }
        ASSERT_EQ(id, kRows + 1);
        ASSERT_EQ(fn.FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
        ASSERT_EQ(sqlrt_live_descriptors(), live);
        sqlrt_journal_clear();
    }
}

// Preparing a record again without dropping it keeps one pair of descriptors.
TEST_F(StatementLife, PreparingAgainKeepsOnePairOfDescriptors) {
    CLIDbmsFunctions &fn = db.fn();
    const int32_t live = sqlrt_live_descriptors();
    auto stmt = kxtest::statement(db.conn(), 0, "SELECT id FROM t", 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(fn.Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
        EXPECT_EQ(sqlrt_live_descriptors(), live + 2);
    }
    ASSERT_EQ(fn.Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(fn.Fetch(stmt.get()), CLI_SUCCESS);
    std::strcpy(stmt->sqltext, "SELECT id, name FROM t");
    ASSERT_EQ(fn.Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(sqlrt_live_descriptors(), live + 2);
    ASSERT_EQ(fn.FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
    EXPECT_EQ(sqlrt_live_descriptors(), live);
}

}  // namespace
