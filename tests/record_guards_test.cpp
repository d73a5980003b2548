// Records a host filled wrongly are refused with a report, never followed
// into a crash.
#include <cstring>

#include "driver_fixture.h"

namespace {

TEST(RecordGuards, StatementWithoutConnectionIsRefused) {
    kxtest::Session session;
    auto stmt = kxtest::statement(nullptr, 0, "SELECT 1 FROM dual", 1);
    const struct {
        const char *name;
        int32_t (*call)(CLIDbmsFunctions &, CLIStatement *);
    } calls[] = {
        {"prepare", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.Prepare(s); }},
        {"execute", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.Execute(s); }},
        {"execute directly", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.ExecDirect(s); }},
        {"fetch", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.Fetch(s); }},
        {"close an open cursor", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.FreeStmt(s, FREE_CLOSE); }},
        {"drop", [](CLIDbmsFunctions &fn, CLIStatement *s) { return fn.FreeStmt(s, FREE_DROP); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        std::memset(&stmt->errinfo, 0, sizeof stmt->errinfo);
        sqlrt_journal_clear();
        EXPECT_EQ(c.call(session.fn(), stmt.get()), CLI_ERROR);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_NE(std::strstr(stmt->errinfo.message, "Statement"), nullptr) << stmt->errinfo.message;
        EXPECT_TRUE(kxtest::journal().empty());
        EXPECT_EQ(stmt->seldesc, nullptr);  // nothing was made for it
    }
    // Releasing entries needs no connection.
    EXPECT_EQ(session.fn().FreeStmt(stmt.get(), FREE_UNBIND), CLI_SUCCESS);
    EXPECT_EQ(session.fn().FreeStmt(stmt.get(), FREE_RESET_PARAMS), CLI_SUCCESS);
}

TEST(RecordGuards, ConnectionWithoutEnvironmentStillConnects) {
    kxtest::Session session;
    kxtest::TempDir dir;
    kxtest::ScopedEnv db("SQLRT_DEFAULT_DB", dir.file("default.db").c_str());
    auto conn = kxtest::connection(nullptr, CTXNO_DEFAULT, "", "");
    ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS) << conn->errinfo.message;
    EXPECT_EQ(conn->usedefault, 1);
    EXPECT_EQ(session.fn().Disconnect(conn.get()), CLI_SUCCESS);
}

}  // namespace
