// ORAFreeStmt: closing the cursor by cursor state and routing, a CLOSE that
// fails, and what each release option frees and keeps.  This executable
// stands in for the runtime's sqlclu to see the order of the descriptors.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "fetch_support.h"
#include "record_diff.h"
#include "statement_fixture.h"

namespace {
std::vector<SQLDA *> g_released;  // descriptors handed to sqlclu, in order
}  // namespace

extern "C" void sqlclu(SQLDA *desc) {
    static const auto real = reinterpret_cast<void (*)(SQLDA *)>(dlsym(RTLD_NEXT, "sqlclu"));
    g_released.push_back(desc);
    real(desc);
}

namespace {

using kxtest::journal;
using kxtest::journal_of;
using kxtest::Record;
using kxtest::value_at;

constexpr const char *kQuery = "SELECT name, note, id FROM t WHERE id > ? ORDER BY id";

class FreeStmtBase {
protected:
    explicit FreeStmtBase(const kxtest::Variant &variant)
        : db(variant, kxtest::numbered_rows(20)), named(db.conn()), fallback(db.open_default()) {}

    kxtest::ConnectedSession db;
    CLIConnection *named;     // "main", context 3
    CLIConnection *fallback;  // the default connection
    std::vector<int32_t> lowest = {0};

    // The query over ids above 0, with its first rows fetched.
    Record<CLIStatement> fetched(CLIConnection *conn, int32_t arraysize = 0, uint16_t slot = 0) {
        auto stmt = kxtest::open_query(db.fn(), conn, kQuery, lowest, arraysize, slot);
        EXPECT_EQ(db.fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
        return stmt;
    }
    CLIDbmsFunctions &fn() { return db.fn(); }
};

// Byte copies of a record, compared whole or without its error block.
Record<CLIStatement> copy_of(const CLIStatement &stmt) {
    auto copy = kxtest::zeroed<CLIStatement>();
    std::memcpy(copy.get(), &stmt, sizeof stmt);
    return copy;
}
std::string differences_but_errinfo(CLIStatement &expected, const CLIStatement &actual) {
    std::memcpy(&expected.errinfo, &actual.errinfo, sizeof actual.errinfo);
    return kxtest::differences(expected, actual);
}

class FreeClose : public testing::TestWithParam<kxtest::Variant>, public FreeStmtBase {
protected:
    FreeClose() : FreeStmtBase(GetParam()) {}
};

TEST_P(FreeClose, ClosesOnlyAnOpenCursorOfItsPair) {
    const struct {
        const char *name;
        bool on_default;
        int32_t ctxno;  // before the execution
        int16_t usedefault;
        std::optional<int32_t> later_ctxno;  // after it: a pair without cursor
        std::optional<uint16_t> later_slot;
        int32_t curstate;
        // expectations
        std::optional<int> closes_on;  // context number of the CLOSE
        int32_t curstate_after;
    } cases[] = {
        {"open, context 3", false, 3, 0, {}, {}, CURSOR_OPEN, 3, CURSOR_CLOSED},
        {"open, usedefault 2", false, 3, 2, {}, {}, CURSOR_OPEN, 3, CURSOR_CLOSED},
        {"open, usedefault 1 over ctxno 7", true, 7, 1, {}, {}, CURSOR_OPEN, 99, CURSOR_CLOSED},
        {"open, ctxno 16", false, 3, 0, 16, {}, CURSOR_OPEN, {}, CURSOR_CLOSED},
        {"open, ctxno 42", false, 3, 0, 42, {}, CURSOR_OPEN, {}, CURSOR_CLOSED},
        {"open, ctxno -1", false, 3, 0, -1, {}, CURSOR_OPEN, {}, CURSOR_CLOSED},
        {"open, slot 16", false, 3, 0, {}, 16, CURSOR_OPEN, {}, CURSOR_CLOSED},
        {"closed", false, 3, 0, {}, {}, CURSOR_CLOSED, {}, CURSOR_CLOSED},
        {"no result set", false, 3, 0, {}, {}, CURSOR_NONE, {}, CURSOR_NONE},
        {"unknown state", false, 3, 0, {}, {}, 7, {}, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CLIConnection *conn = c.on_default ? fallback : named;
        kxtest::ScopedRouting routing(*conn, c.ctxno, c.usedefault);
        sqlrt_journal_clear();
        auto stmt = fetched(conn, 0, 5);
        const auto opens = journal_of(SQLRT_OPEN);
        ASSERT_EQ(opens.size(), 1u);
        if (c.later_ctxno) conn->ctxno = *c.later_ctxno;
        if (c.later_slot) stmt->stmtno = *c.later_slot;
        stmt->curstate = c.curstate;
        auto expected = copy_of(*stmt);
        expected->curstate = c.curstate_after;
        std::strcpy(stmt->errinfo.sqlstate, "keep!");
        expected->errinfo = stmt->errinfo;
        sqlrt_journal_clear();

        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_CLOSE), CLI_SUCCESS);
        const auto issued = journal();
        ASSERT_EQ(issued.size(), c.closes_on ? 1u : 0u);
        if (c.closes_on) {
            EXPECT_EQ(issued[0].kind, SQLRT_CLOSE);
            EXPECT_EQ(issued[0].stmtid, opens[0].stmtid);
            EXPECT_EQ(issued[0].ctx, db.session().driver().context_handle(*c.closes_on));
            EXPECT_EQ(kxtest::at_name(issued[0]), *c.closes_on == 99 ? "<none>" : "main");
        }
        EXPECT_EQ(kxtest::differences(*expected, *stmt), "");

        sqlrt_journal_clear();
        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_CLOSE), CLI_SUCCESS);
        EXPECT_TRUE(journal().empty());

        // The runtime's cursor is closed exactly when a CLOSE was issued.
        conn->ctxno = c.ctxno;
        stmt->stmtno = 5;
        if (c.closes_on) {
            EXPECT_EQ(fn().Fetch(stmt.get()), CLI_ERROR);
            EXPECT_EQ(stmt->errinfo.nativeerr, -1001);
        } else {
            EXPECT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
            EXPECT_EQ(value_at(stmt->coltbl[2], 0), "2");
        }
        stmt->curstate = CURSOR_OPEN;
        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FreeClose, testing::ValuesIn(kxtest::variants()), kxtest::variant_name);

class FreeStmt : public testing::Test, public FreeStmtBase {
protected:
    FreeStmt() : FreeStmtBase(kxtest::context_variant()) {}
};

TEST_F(FreeStmt, FailedCloseReleasesNothingAndMayBeRetried) {
    const char *text = "ORA-03113: end-of-file on communication channel";
    for (int16_t option : {int16_t{FREE_CLOSE}, int16_t{FREE_DROP}}) {
        SCOPED_TRACE(option == FREE_CLOSE ? "FREE_CLOSE" : "FREE_DROP");
        auto stmt = fetched(named, 4);
        std::strcpy(stmt->errinfo.sqlstate, "keep!");
        auto before = copy_of(*stmt);
        const int32_t live = sqlrt_live_descriptors();
        g_released.clear();
        sqlrt_journal_clear();
        sqlrt_fail_next(SQLRT_CLOSE, -3113, text);

        EXPECT_EQ(fn().FreeStmt(stmt.get(), option), CLI_ERROR);
        EXPECT_EQ(stmt->errinfo.nativeerr, -3113);
        EXPECT_STREQ(stmt->errinfo.message, text);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "keep!");
        EXPECT_EQ(differences_but_errinfo(*before, *stmt), "");
        EXPECT_EQ(sqlrt_live_descriptors(), live);
        EXPECT_TRUE(g_released.empty());

        ASSERT_EQ(fn().FreeStmt(stmt.get(), option), CLI_SUCCESS);
        EXPECT_EQ(journal_of(SQLRT_CLOSE).size(), 2u);
        EXPECT_EQ(stmt->curstate, CURSOR_CLOSED);
        if (option == FREE_DROP) {
            EXPECT_EQ(sqlrt_live_descriptors(), live - 2);
            EXPECT_EQ(stmt->coltbl, nullptr);
        } else {
            EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
        }
    }
}

// The drop frees what the driver made, leftover per-fetch areas of a failed
// set-up included, and none of the host's buffers; the counts stay.
TEST_F(FreeStmt, DropReleasesTheDriversPartOnly) {
    auto stmt = kxtest::open_query(fn(), named, kQuery, lowest, 4);
    std::vector<char> notes(4 * 30 + 1, 'n');
    std::vector<int32_t> note_lengths(4, 0);
    std::vector<int32_t> ids(4, 0);
    std::vector<int32_t> id_lengths(4, 0);
    CLIVarInfo &note = stmt->coltbl[1];
    note.databuf = notes.data();
    note.lenbuf = note_lengths.data();
    note.ctype = 1;
    note.buflen = 30;
    CLIVarInfo &id = stmt->coltbl[2];
    id.databuf = ids.data();
    id.lenbuf = id_lengths.data();
    id.ctype = 4;
    id.buflen = 4;
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));

    // A set-up that stops at the third column leaves the first two their areas.
    id.buflen = 8;
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_ERROR);
    ASSERT_NE(stmt->coltbl[0].indbuf, nullptr);
    ASSERT_NE(stmt->coltbl[1].xferbuf, nullptr);

    const std::vector<char> notes_before = notes;
    const std::vector<int32_t> ids_before = ids;
    SQLDA *const seldesc = stmt->seldesc;
    SQLDA *const binddesc = stmt->binddesc;
    const int32_t live = sqlrt_live_descriptors();
    g_released.clear();
    sqlrt_journal_clear();

    ASSERT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
    EXPECT_EQ(journal_of(SQLRT_CLOSE).size(), 1u);
    EXPECT_EQ(g_released, (std::vector<SQLDA *>{seldesc, binddesc}));
    EXPECT_EQ(sqlrt_live_descriptors(), live - 2);
    EXPECT_EQ(stmt->seldesc, nullptr);
    EXPECT_EQ(stmt->binddesc, nullptr);
    EXPECT_EQ(stmt->parmtbl, nullptr);
    EXPECT_EQ(stmt->coltbl, nullptr);
    EXPECT_EQ(stmt->parmmax, 1);
    EXPECT_EQ(stmt->parmcnt, 1);
    EXPECT_EQ(stmt->colmax, 3);
    EXPECT_EQ(stmt->colcnt, 3);
    EXPECT_EQ(stmt->bindready, 0);
    EXPECT_EQ(stmt->fetchstate, 0);
    EXPECT_EQ(stmt->curstate, CURSOR_CLOSED);
    EXPECT_EQ(notes, notes_before);
    EXPECT_EQ(ids, ids_before);
    EXPECT_EQ(lowest, std::vector<int32_t>{0});
}

// A second drop is harmless; a dropped record may be prepared again.
TEST_F(FreeStmt, DropTwiceThenPrepareAgain) {
    auto stmt = fetched(named, 4);
    ASSERT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
    const int32_t live = sqlrt_live_descriptors();
    g_released.clear();
    sqlrt_journal_clear();
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(g_released.empty());
    EXPECT_EQ(sqlrt_live_descriptors(), live);

    std::strcpy(stmt->sqltext, "SELECT id FROM t WHERE id > ? AND id < ? ORDER BY id");
    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(stmt->parmcnt, 2);
    ASSERT_NE(stmt->parmtbl, nullptr);
    std::vector<int32_t> bounds = {2, 6};
    kxtest::bind_integer(stmt->parmtbl[0], &bounds[0]);
    kxtest::bind_integer(stmt->parmtbl[1], &bounds[1]);
    ASSERT_EQ(fn().Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    stmt->rowsdone = 0;
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_NO_DATA) << stmt->errinfo.message;
    EXPECT_EQ(stmt->rowsdone, 3);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(value_at(stmt->coltbl[0], r), std::to_string(r + 3));
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

TEST_F(FreeStmt, UnbindReleasesTheColumnsOnly) {
    auto stmt = fetched(named, 4);
    CLIVarInfo *const parameters = stmt->parmtbl;
    SQLDA *const seldesc = stmt->seldesc;
    const int32_t live = sqlrt_live_descriptors();
    sqlrt_journal_clear();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_UNBIND), CLI_SUCCESS);
        EXPECT_EQ(stmt->coltbl, nullptr);
        EXPECT_EQ(stmt->colmax, 0);
        EXPECT_EQ(stmt->colcnt, 0);
        EXPECT_EQ(stmt->bindready, 0);
        EXPECT_EQ(stmt->fetchstate, 0);
        EXPECT_EQ(stmt->curstate, CURSOR_OPEN);
        EXPECT_EQ(stmt->parmtbl, parameters);
        EXPECT_EQ(stmt->parmcnt, 1);
        EXPECT_EQ(stmt->seldesc, seldesc);
    }
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(sqlrt_live_descriptors(), live);

    ASSERT_EQ(fn().Execute(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    stmt->rowsdone = 0;
    ASSERT_EQ(fn().Fetch(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(value_at(stmt->coltbl[2], 0), "1");
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

TEST_F(FreeStmt, ResetParamsReleasesTheParametersOnly) {
    auto stmt = fetched(named, 4);
    CLIVarInfo *const columns = stmt->coltbl;
    sqlrt_journal_clear();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_RESET_PARAMS), CLI_SUCCESS);
        EXPECT_EQ(stmt->parmtbl, nullptr);
        EXPECT_EQ(stmt->parmmax, 0);
        EXPECT_EQ(stmt->parmcnt, 0);
        EXPECT_EQ(stmt->bindready, 0);
        EXPECT_EQ(stmt->fetchstate, 0);
        EXPECT_EQ(stmt->coltbl, columns);
        EXPECT_EQ(stmt->colcnt, 3);
        EXPECT_EQ(stmt->curstate, CURSOR_OPEN);
    }
    EXPECT_TRUE(journal().empty());

    // The next execution binds nothing for the statement's marker.
    EXPECT_EQ(fn().Execute(stmt.get()), CLI_ERROR);
    EXPECT_EQ(stmt->errinfo.nativeerr, -1008);
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

// Per-row areas that a failed set-up or a failed binding left in the entries
// go with the entries (the sanitizer build sees a leak otherwise).
TEST_F(FreeStmt, LeftoverAreasGoWithTheirEntries) {
    auto query = fetched(named, 4);
    query->coltbl[2].buflen = -1;  // the set-up stops at the third column
    ASSERT_EQ(fn().Fetch(query.get()), CLI_ERROR);
    ASSERT_NE(query->coltbl[0].indbuf, nullptr);
    ASSERT_NE(query->coltbl[0].xferbuf, nullptr);
    EXPECT_EQ(fn().FreeStmt(query.get(), FREE_UNBIND), CLI_SUCCESS);
    EXPECT_EQ(fn().FreeStmt(query.get(), FREE_DROP), CLI_SUCCESS);

    auto update = kxtest::statement(named, 1, "UPDATE t SET name = name WHERE id = ? OR name = ?");
    update->arraysize = 2;
    ASSERT_EQ(fn().Prepare(update.get()), CLI_SUCCESS) << update->errinfo.message;
    std::vector<int32_t> ids = {1, 2};
    char names[2][8] = {"name1", "name2"};
    int32_t bad_length = -5;
    kxtest::bind_integer(update->parmtbl[0], ids.data());
    update->parmtbl[1].databuf = names;
    update->parmtbl[1].ctype = 1;
    update->parmtbl[1].lenbuf = &bad_length;
    ASSERT_EQ(fn().Execute(update.get()), CLI_ERROR);
    ASSERT_NE(update->parmtbl[0].indbuf, nullptr);
    EXPECT_EQ(fn().FreeStmt(update.get(), FREE_RESET_PARAMS), CLI_SUCCESS);
    EXPECT_EQ(fn().FreeStmt(update.get(), FREE_DROP), CLI_SUCCESS);
}

// The zero cursor state of a record that was never executed reads as open:
// its drop closes a cursor that was never opened, which succeeds.
TEST_F(FreeStmt, DropOfAPreparedRecordClosesAndReleases) {
    auto stmt = kxtest::statement(named, 2, "SELECT id FROM t", 1);
    ASSERT_EQ(fn().Prepare(stmt.get()), CLI_SUCCESS) << stmt->errinfo.message;
    const int32_t live = sqlrt_live_descriptors();
    sqlrt_journal_clear();
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(journal_of(SQLRT_CLOSE).size(), 1u);
    EXPECT_EQ(stmt->curstate, CURSOR_CLOSED);
    EXPECT_EQ(sqlrt_live_descriptors(), live - 2);
}

// A connection name that the AT clause cannot carry refuses the close, and
// the drop then releases nothing.
TEST_F(FreeStmt, LongConnectionNameRefusesTheClose) {
    auto stmt = fetched(named, 4);
    std::strcpy(named->dbname, std::string(65, 'a').c_str());
    for (int16_t option : {int16_t{FREE_CLOSE}, int16_t{FREE_DROP}}) {
        SCOPED_TRACE(option);
        auto before = copy_of(*stmt);
        sqlrt_journal_clear();
        EXPECT_EQ(fn().FreeStmt(stmt.get(), option), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_TRUE(kxtest::names(stmt->errinfo, "Connection Name")) << stmt->errinfo.message;
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(differences_but_errinfo(*before, *stmt), "");
    }
    std::strcpy(named->dbname, "main");
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

TEST_F(FreeStmt, InvalidOptionsChangeNothing) {
    auto stmt = fetched(named);
    ASSERT_EQ(stmt->fetchstate, 1);
    ASSERT_EQ(stmt->bindready, 1);
    for (int16_t option : {int16_t{4}, int16_t{5}, int16_t{-1}}) {
        SCOPED_TRACE(option);
        stmt->errinfo.nativeerr = -942;
        stmt->errinfo.nativeaux = 3;
        auto before = copy_of(*stmt);
        sqlrt_journal_clear();
        EXPECT_EQ(fn().FreeStmt(stmt.get(), option), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_EQ(stmt->errinfo.nativeerr, 0);
        EXPECT_EQ(stmt->errinfo.nativeaux, 0);
        EXPECT_TRUE(kxtest::names(stmt->errinfo, "Option")) << stmt->errinfo.message;
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(differences_but_errinfo(*before, *stmt), "");
    }
    EXPECT_EQ(fn().FreeStmt(stmt.get(), FREE_DROP), CLI_SUCCESS);
}

}  // namespace
