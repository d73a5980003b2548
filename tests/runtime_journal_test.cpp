// The journal of statements run: off unless asked for, what each entry
// records, clearing, switching it off, and its bound.
#include <cstring>

#include "runtime_calls.h"

namespace {

using rt::Conn;

// First in the file, so that no test has turned the journal on yet: ctest
// runs it once as it is and once with SQLRT_JOURNAL=1 in the environment.
TEST(JournalDefault, OffUnlessTheEnvironmentTurnsItOn) {
    const char *setting = std::getenv("SQLRT_JOURNAL");
    const bool asked = setting && std::strcmp(setting, "1") == 0;
    sqlrt_stmt threads = rt::statement(SQLRT_ENABLE_THREADS);
    rt::run(nullptr, threads);
    EXPECT_EQ(sqlrt_journal_size(), asked ? 1u : 0u);
}

std::vector<sqlrt_journal_entry> journal() {
    std::vector<sqlrt_journal_entry> entries(sqlrt_journal_size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(sqlrt_journal_get(i, &entries[i]), 1);
    return entries;
}

class JournalTest : public rt::RuntimeTest {};

TEST_F(JournalTest, RecordsEachStatementAfterItRan) {
    rt::Context ctx;
    Conn conn = ctx.conn("J1");
    sqlrt_test_reset();
    ASSERT_EQ(conn.connect(":memory:", "scott").sqlcode, 0);
    conn.must("CREATE TABLE t (n NUMBER PRIMARY KEY)");
    ASSERT_EQ(conn.prepare(4, "INSERT INTO t VALUES (:n)").sqlcode, 0);
    rt::Descriptor binds(1);
    const int32_t values[] = {1, 2, 2};
    std::memcpy(binds.set(0, SQLT_INT, 4, 3), values, sizeof values);
    EXPECT_EQ(conn.execute(4, binds.get(), 3).sqlcode, -1);
    EXPECT_EQ(conn.close(4).sqlcode, 0);
    Conn plain;  // default context, default connection: not connected
    EXPECT_EQ(plain.commit().sqlcode, -1012);

    const std::vector<sqlrt_journal_entry> entries = journal();
    ASSERT_EQ(entries.size(), 6u);
    const sqlrt_journal_entry &connect = entries[0];
    EXPECT_EQ(connect.kind, SQLRT_CONNECT);
    EXPECT_EQ(connect.ctx, ctx.handle());
    EXPECT_EQ(connect.has_at, 1);
    EXPECT_STREQ(connect.at, "J1");
    EXPECT_STREQ(connect.user, "scott");
    EXPECT_EQ(connect.has_connstr, 1);
    EXPECT_STREQ(connect.connstr, ":memory:");
    EXPECT_EQ(connect.iters, 64);
    EXPECT_EQ(connect.sqlcode, 0);

    EXPECT_EQ(entries[1].kind, SQLRT_EXECUTE_IMMEDIATE);
    EXPECT_STREQ(entries[1].text, "CREATE TABLE t (n NUMBER PRIMARY KEY)");
    EXPECT_EQ(entries[2].kind, SQLRT_PREPARE);
    EXPECT_EQ(entries[2].stmtid, 4);
    EXPECT_STREQ(entries[2].text, "INSERT INTO t VALUES (:n)");

    const sqlrt_journal_entry &execute = entries[3];
    EXPECT_EQ(execute.kind, SQLRT_EXECUTE);
    EXPECT_EQ(execute.stmtid, 4);
    EXPECT_EQ(execute.iters, 3);
    EXPECT_EQ(execute.has_desc, 1);
    EXPECT_EQ(execute.desc_n, 1);
    EXPECT_EQ(execute.sqlcode, -1);
    EXPECT_EQ(execute.rows, 2);
    EXPECT_STREQ(execute.text, "");
    EXPECT_STREQ(execute.user, "");

    EXPECT_EQ(entries[4].kind, SQLRT_CLOSE);
    EXPECT_EQ(entries[4].has_desc, 0);

    const sqlrt_journal_entry &commit = entries[5];
    EXPECT_EQ(commit.kind, SQLRT_COMMIT);
    EXPECT_EQ(commit.ctx, nullptr);
    EXPECT_EQ(commit.has_at, 0);
    EXPECT_STREQ(commit.at, "");
    EXPECT_EQ(commit.stmtid, -1);
    EXPECT_EQ(commit.sqlcode, -1012);
}

TEST_F(JournalTest, ConnectWithoutUsingHasNoConnectString) {
    rt::TempDir dir;
    rt::ScopedEnv env("SQLRT_DEFAULT_DB", dir.file("j.db").c_str());
    rt::Context ctx;
    sqlrt_journal_clear();
    ASSERT_EQ(ctx.conn().connect(std::nullopt, "adams").sqlcode, 0);
    const std::vector<sqlrt_journal_entry> entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].has_connstr, 0);
    EXPECT_STREQ(entries[0].user, "adams");
    EXPECT_EQ(entries[0].has_at, 0);
}

TEST_F(JournalTest, ClearAndSwitchOff) {
    sqlrt_stmt threads = rt::statement(SQLRT_ENABLE_THREADS);
    rt::run(nullptr, threads);
    EXPECT_EQ(sqlrt_journal_size(), 1u);
    sqlrt_journal_clear();
    EXPECT_EQ(sqlrt_journal_size(), 0u);
    sqlrt_journal_entry entry;
    EXPECT_EQ(sqlrt_journal_get(0, &entry), 0);

    sqlrt_journal_enable(0);
    rt::run(nullptr, threads);
    sqlrt_journal_enable(1);
    EXPECT_EQ(sqlrt_journal_size(), 0u);
    rt::run(nullptr, threads);
    EXPECT_EQ(sqlrt_journal_size(), 1u);
}

TEST_F(JournalTest, KeepsTheMostRecentStatements) {
    rt::Context ctx;
    Conn conn = ctx.conn();
    constexpr size_t kCapacity = 65536;
    for (size_t i = 0; i < kCapacity + 10; ++i) conn.close(static_cast<int32_t>(i));
    ASSERT_EQ(sqlrt_journal_size(), kCapacity);
    sqlrt_journal_entry oldest, newest;
    ASSERT_EQ(sqlrt_journal_get(0, &oldest), 1);
    ASSERT_EQ(sqlrt_journal_get(kCapacity - 1, &newest), 1);
    EXPECT_EQ(oldest.stmtid, 10);
    EXPECT_EQ(newest.stmtid, static_cast<int32_t>(kCapacity + 9));
}

}  // namespace
