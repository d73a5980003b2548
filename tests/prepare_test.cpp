// ORAPrepare: conversion, descriptors, parameter entries and the PREPARE.
#include <cstring>
#include <string>

#include "allocation_faults.h"
#include "statement_fixture.h"
#include "record_diff.h"

namespace {

using kxtest::host_message;
using kxtest::text_with_markers;
using kxtest::journal_of;

std::string converted_markers(int n) {
    std::string sql = "SELECT 1 FROM dual WHERE 1 IN (";
    for (int i = 1; i <= n; ++i) sql += (i == 1 ? ":" : ",:") + std::to_string(i);
    return sql + ")";
}

// A parameter entry the host filled; no pointers, so release has nothing to free.
CLIVarInfo marked_entry(int seed) {
    CLIVarInfo entry{};
    entry.buflen = 1000 + seed;
    entry.ctype = static_cast<int16_t>(seed);
    entry.sqltype = 12;
    entry.ind = -1;
    std::strcpy(entry.colname, "filled by the host");
    return entry;
}

bool zero_entry(const CLIVarInfo &entry) { return kxtest::differences(CLIVarInfo{}, entry).empty(); }

class Prepare : public testing::Test {
protected:
    kxtest::ConnectedSession db;

    void TearDown() override { kxtest::allocation::disarm(); }
};

struct Outcome {
    const char *name;
    std::string sql;
    int32_t ctxno;  // 3: the open connection; others: a record never connected
    uint16_t slot;
    bool grow_fails;
    // expectations
    int32_t result;
    const char *sqlstate;  // driver-detected errors; nullptr otherwise
    int msgno;
    const char *argument;
    int32_t nativeerr;  // database refusal
    int32_t parmcnt;
    int32_t parmmax;
    const char *prepared_text;  // the PREPARE issued, nullptr when none
};

TEST_F(Prepare, OutcomesTable) {
    const std::string markers256 = converted_markers(256);
    const Outcome cases[] = {
        {"no markers", "SELECT 1 FROM dual", 3, 0, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 0, 1,
         "SELECT 1 FROM dual"},
        {"two markers", text_with_markers(2), 3, 1, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 2, 2,
         "SELECT 1 FROM dual WHERE 1 IN (:1,:2)"},
        {"text not convertible", "SELECT 'abc FROM dual WHERE 1 = ?", 3, 2, false, CLI_ERROR, "S1013", 39, nullptr, 0,
         -1, 1, nullptr},
        {"256 markers", text_with_markers(256), 3, 3, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 256, 256,
         markers256.c_str()},
        {"257 markers", text_with_markers(257), 3, 4, false, CLI_ERROR, "S1013", 21, nullptr, 0, 257, 1, nullptr},
        {"entries cannot grow", text_with_markers(3), 3, 5, true, CLI_ERROR, "S1001", 10, "Parameter area", 0, 3, 1,
         nullptr},
        {"database refuses", "SELECT a FROM no_such_table WHERE a IN (?, ?)", 3, 6, false, CLI_ERROR, nullptr, 0,
         nullptr, -942, 2, 2, "SELECT a FROM no_such_table WHERE a IN (:1, :2)"},
        {"context 16", text_with_markers(2), 16, 0, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 2, 2, nullptr},
        {"context -1", text_with_markers(2), -1, 0, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 2, 2, nullptr},
        {"slot 16", text_with_markers(2), 3, 16, false, CLI_SUCCESS, nullptr, 0, nullptr, 0, 2, 2, nullptr},
    };
    for (const Outcome &c : cases) {
        SCOPED_TRACE(c.name);
        CLIConnection *conn = c.ctxno == 3 ? db.conn() : db.unconnected(c.ctxno, "elsewhere");
        // A record that was prepared and executed before: one filled entry, both flags set.
        CLIStatement *stmt = db.prepared(text_with_markers(1), 0, c.slot, conn);
        const CLIVarInfo filled = marked_entry(7);
        stmt->parmtbl[0] = filled;
        stmt->bindready = 1;
        stmt->fetchstate = 1;
        std::strcpy(stmt->errinfo.sqlstate, "keep!");
        const CLIVarInfo *old_entries = stmt->parmtbl;
        std::strcpy(stmt->sqltext, c.sql.c_str());
        if (c.grow_fails) kxtest::allocation::fail_next_realloc_of(stmt->parmtbl);
        sqlrt_journal_clear();

        EXPECT_EQ(db.fn().Prepare(stmt), c.result);
        EXPECT_EQ(stmt->bindready, 0);
        EXPECT_EQ(stmt->fetchstate, 0);
        EXPECT_NE(stmt->seldesc, nullptr);
        EXPECT_NE(stmt->binddesc, nullptr);
        EXPECT_EQ(stmt->parmcnt, c.parmcnt);
        EXPECT_EQ(stmt->parmmax, c.parmmax);
        ASSERT_NE(stmt->parmtbl, nullptr);
        EXPECT_EQ(kxtest::differences(filled, stmt->parmtbl[0]), "");
        for (int32_t i = 1; i < stmt->parmmax; ++i)
            EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[i]), "") << "entry " << i;
        if (c.parmmax == 1) {
            EXPECT_EQ(stmt->parmtbl, old_entries);
        }

        if (c.sqlstate) {
            EXPECT_STREQ(stmt->errinfo.sqlstate, c.sqlstate);
            EXPECT_EQ(stmt->errinfo.nativeerr, 0);
            EXPECT_EQ(stmt->errinfo.message, host_message(c.msgno, c.argument));
        } else {
            EXPECT_STREQ(stmt->errinfo.sqlstate, "keep!");
            EXPECT_EQ(stmt->errinfo.nativeerr, c.nativeerr);
        }
        if (c.nativeerr != 0) {
            EXPECT_EQ(std::string(stmt->errinfo.message).rfind("ORA-00942", 0), 0u) << stmt->errinfo.message;
        }

        const auto prepares = journal_of(SQLRT_PREPARE);
        EXPECT_EQ(kxtest::journal().size(), prepares.size());
        ASSERT_EQ(prepares.size(), c.prepared_text ? 1u : 0u);
        if (c.prepared_text) {
            EXPECT_STREQ(prepares[0].text, c.prepared_text);
            EXPECT_EQ(prepares[0].sqlcode, c.nativeerr);
            EXPECT_EQ(kxtest::at_name(prepares[0]), "main");
            EXPECT_EQ(prepares[0].ctx, db.context_of(3));
        }
        kxtest::allocation::disarm();
    }
}

TEST_F(Prepare, ZeroRecordWithoutMarkersKeepsParameterEntriesNull) {
    CLIStatement *stmt = db.statement("SELECT 1 FROM dual");
    ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    EXPECT_EQ(stmt->parmtbl, nullptr);
    EXPECT_EQ(stmt->parmmax, 0);
    EXPECT_EQ(stmt->parmcnt, 0);
    EXPECT_EQ(journal_of(SQLRT_PREPARE).size(), 1u);
}

TEST_F(Prepare, EntriesGrowKeepingOldOnesAndNeverShrink) {
    CLIStatement *stmt = db.prepared(text_with_markers(2));
    ASSERT_EQ(stmt->parmmax, 2);
    EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[0]), "");
    EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[1]), "");
    stmt->parmtbl[0] = marked_entry(1);
    stmt->parmtbl[1] = marked_entry(2);

    std::strcpy(stmt->sqltext, text_with_markers(4).c_str());
    ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS);
    ASSERT_EQ(stmt->parmmax, 4);
    EXPECT_EQ(stmt->parmcnt, 4);
    EXPECT_EQ(kxtest::differences(marked_entry(1), stmt->parmtbl[0]), "");
    EXPECT_EQ(kxtest::differences(marked_entry(2), stmt->parmtbl[1]), "");
    EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[2]), "");
    EXPECT_EQ(kxtest::differences(CLIVarInfo{}, stmt->parmtbl[3]), "");

    for (int i = 2; i < 4; ++i) stmt->parmtbl[i] = marked_entry(i + 1);
    const CLIVarInfo *entries = stmt->parmtbl;
    for (int markers : {3, 0}) {
        std::strcpy(stmt->sqltext, text_with_markers(markers).c_str());
        if (markers == 0) std::strcpy(stmt->sqltext, "SELECT 1 FROM dual");
        ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS);
        EXPECT_EQ(stmt->parmcnt, markers);
        EXPECT_EQ(stmt->parmmax, 4);
        EXPECT_EQ(stmt->parmtbl, entries);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(kxtest::differences(marked_entry(i + 1), stmt->parmtbl[i]), "") << i;
    }
}

// Releasing the parameter entries and preparing again gives fresh zero
// entries, although FREE_DROP keeps the counts.  FREE_UNBIND keeps them.
TEST_F(Prepare, PreparingAfterReleaseGivesFreshEntries) {
    const struct {
        int16_t option;
        bool fresh;
    } cases[] = {{FREE_DROP, true}, {FREE_RESET_PARAMS, true}, {FREE_UNBIND, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        CLIStatement *stmt = db.prepared(text_with_markers(2));
        kxtest::HostValue one = kxtest::int_value(1);
        kxtest::HostValue two = kxtest::int_value(2);
        one.bind(stmt->parmtbl[0], 4);
        two.bind(stmt->parmtbl[1], 4);
        const CLIVarInfo kept = stmt->parmtbl[0];
        ASSERT_EQ(db.fn().FreeStmt(stmt, c.option), CLI_SUCCESS);

        ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        ASSERT_NE(stmt->parmtbl, nullptr);
        EXPECT_EQ(stmt->parmmax, 2);
        EXPECT_EQ(stmt->parmcnt, 2);
        EXPECT_EQ(zero_entry(stmt->parmtbl[0]), c.fresh);
        EXPECT_EQ(zero_entry(stmt->parmtbl[1]), c.fresh);
        if (!c.fresh) {
            EXPECT_EQ(kxtest::differences(kept, stmt->parmtbl[0]), "");
        }
        if (c.fresh) {
            // Fresh entries have no data buffer yet.
            sqlrt_journal_clear();
            EXPECT_EQ(db.fn().Execute(stmt), CLI_ERROR);
            EXPECT_STREQ(stmt->errinfo.sqlstate, "07001");
            EXPECT_TRUE(kxtest::journal().empty());
        }
    }
}

// A record keeps the descriptors it holds; only FREE_DROP releases them.
TEST_F(Prepare, DescriptorsAreReusedAndNoneIsLost) {
    const int32_t before = sqlrt_live_descriptors();
    CLIStatement *stmt = db.prepared("SELECT 1 FROM dual", 1);
    EXPECT_EQ(sqlrt_live_descriptors(), before + 2);
    const SQLDA *select = stmt->seldesc;
    const SQLDA *binds = stmt->binddesc;
    EXPECT_NE(select, binds);

    ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS);
    for (const char *sql : {"SELECT 2 FROM dual", "SELECT 'unterminated FROM dual", "SELECT 3 FROM dual"}) {
        std::strcpy(stmt->sqltext, sql);
        db.fn().Prepare(stmt);
        EXPECT_EQ(stmt->seldesc, select) << sql;
        EXPECT_EQ(stmt->binddesc, binds) << sql;
        EXPECT_EQ(sqlrt_live_descriptors(), before + 2) << sql;
    }

    ASSERT_EQ(db.fn().FreeStmt(stmt, FREE_DROP), CLI_SUCCESS);
    EXPECT_EQ(stmt->seldesc, nullptr);
    EXPECT_EQ(stmt->binddesc, nullptr);
    EXPECT_EQ(sqlrt_live_descriptors(), before);
    ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS);
    EXPECT_EQ(sqlrt_live_descriptors(), before + 2);
}

// When sqlald returns NULL every descriptor is in the record or freed, and
// the next preparation completes the pair.
TEST_F(Prepare, DescriptorAllocationFailure) {
    const struct {
        const char *name;
        int32_t successes;  // sqlald calls that succeed before the failing one
        bool prepared_before;
        int32_t result;
        bool select_kept;
        bool binds_kept;
    } cases[] = {
        {"first descriptor", 0, false, CLI_ERROR, false, false},
        {"second descriptor", 1, false, CLI_ERROR, true, false},
        {"both held already", 0, true, CLI_SUCCESS, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = sqlrt_live_descriptors();
        CLIStatement *stmt = c.prepared_before ? db.prepared("SELECT 1 FROM dual") : db.statement("SELECT 1 FROM dual");
        const int32_t held = sqlrt_live_descriptors() - before;
        stmt->parmcnt = 5;
        stmt->bindready = 1;
        sqlrt_journal_clear();
        sqlrt_fail_sqlald_after(c.successes);

        ASSERT_EQ(db.fn().Prepare(stmt), c.result);
        sqlrt_fail_sqlald_after(-1);
        EXPECT_EQ(stmt->seldesc != nullptr, c.select_kept);
        EXPECT_EQ(stmt->binddesc != nullptr, c.binds_kept);
        EXPECT_EQ(sqlrt_live_descriptors() - before, (c.select_kept ? 1 : 0) + (c.binds_kept ? 1 : 0));
        EXPECT_EQ(stmt->bindready, 0);
        if (c.result == CLI_ERROR) {
            EXPECT_STREQ(stmt->errinfo.sqlstate, "S1001");
            EXPECT_EQ(stmt->errinfo.message, host_message(10, "Descriptor area"));
            EXPECT_TRUE(kxtest::journal().empty());
            EXPECT_EQ(stmt->parmcnt, 5);
        } else {
            EXPECT_EQ(held, 2);
        }

        const SQLDA *select = stmt->seldesc;
        ASSERT_EQ(db.fn().Prepare(stmt), CLI_SUCCESS) << stmt->errinfo.message;
        if (select) {
            EXPECT_EQ(stmt->seldesc, select);
        }
        EXPECT_EQ(sqlrt_live_descriptors() - before, 2);
        ASSERT_EQ(db.fn().FreeStmt(stmt, FREE_DROP), CLI_SUCCESS);
        EXPECT_EQ(sqlrt_live_descriptors(), before);
    }
}

TEST_F(Prepare, TextOfExactly4000CharactersIsPreparedWhole) {
    const std::string head = "SELECT '";
    const std::string tail = "' AS v FROM dual";
    const std::string literal(4000 - head.size() - tail.size(), 'x');
    const std::string sql = head + literal + tail;
    ASSERT_EQ(sql.size(), 4000u);

    CLIStatement *stmt = db.prepared(sql, 1);
    const auto prepares = journal_of(SQLRT_PREPARE);
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(std::string(prepares[0].text), sql);

    ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(stmt->colcnt, 1);
    ASSERT_EQ(db.fn().Fetch(stmt), CLI_SUCCESS) << stmt->errinfo.message;
    ASSERT_EQ(stmt->coltbl[0].lenbuf[0], static_cast<int32_t>(literal.size()));
    EXPECT_EQ(std::string(static_cast<const char *>(stmt->coltbl[0].databuf)), literal);
}

// Two records of one connection and slot share the prepared statement; other
// slots are statements of their own.
TEST_F(Prepare, SlotsSelectTheStatementIdentity) {
    CLIStatement *first = db.prepared("SELECT 'first' FROM dual", 1, 1);
    CLIStatement *second = db.prepared("SELECT 'second' FROM dual", 1, 2);
    for (CLIStatement *stmt : {second, first}) ASSERT_EQ(db.fn().Execute(stmt), CLI_SUCCESS);
    ASSERT_EQ(db.fn().Fetch(first), CLI_SUCCESS);
    ASSERT_EQ(db.fn().Fetch(second), CLI_SUCCESS);
    EXPECT_STREQ(static_cast<const char *>(first->coltbl[0].databuf), "first");
    EXPECT_STREQ(static_cast<const char *>(second->coltbl[0].databuf), "second");

    db.prepared("SELECT 'replaced' FROM dual", 1, 1);
    ASSERT_EQ(db.fn().Execute(first), CLI_SUCCESS);
    ASSERT_EQ(db.fn().Fetch(first), CLI_SUCCESS);
    EXPECT_STREQ(static_cast<const char *>(first->coltbl[0].databuf), "replaced");

    const auto prepares = journal_of(SQLRT_PREPARE);
    ASSERT_EQ(prepares.size(), 3u);
    EXPECT_NE(prepares[0].stmtid, prepares[1].stmtid);
    EXPECT_EQ(prepares[0].stmtid, prepares[2].stmtid);
}

}  // namespace
