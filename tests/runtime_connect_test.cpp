// Contexts, CONNECT and the routing of statements to connections.
#include "runtime_calls.h"

namespace {

using rt::Conn;
using rt::Context;

class ConnectTest : public rt::RuntimeTest {
protected:
    rt::TempDir dir;
};

TEST_F(ConnectTest, AllocatedContextsAreDistinctAndUsable) {
    Context a, b;
    ASSERT_NE(a.handle(), nullptr);
    EXPECT_NE(a.handle(), b.handle());
    Conn conn = a.conn();
    EXPECT_EQ(conn.connect(":memory:").sqlcode, 0);
    EXPECT_EQ(rt::column(conn, "SELECT dummy FROM dual"), std::vector<std::string>{"X"});
}

TEST_F(ConnectTest, StatementsOnDeadHandlesAreNotLoggedOn) {
    void *freed = rt::context_allocate();
    Conn on_freed(&freed);
    ASSERT_EQ(on_freed.connect(":memory:").sqlcode, 0);
    void *copy = freed;
    ASSERT_EQ(rt::context_free(&copy).sqlcode, 0);
    EXPECT_EQ(copy, nullptr);
    // A context allocated later never takes over the freed handle.
    Context later;
    EXPECT_NE(later.handle(), freed);

    void *null_handle = nullptr;
    void *never_allocated = reinterpret_cast<void *>(0x1234560);
    for (void **ctxp : {&freed, &null_handle, &never_allocated}) {
        Conn conn(ctxp);
        EXPECT_EQ(conn.connect(":memory:").sqlcode, -1012);
        EXPECT_EQ(conn.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
        const rt::Result r = conn.commit();
        EXPECT_EQ(r.sqlcode, -1012);
        EXPECT_EQ(r.message.rfind(rt::ora(-1012), 0), 0u) << r.message;
        // Closing what is gone is fine.
        EXPECT_EQ(conn.close(3).sqlcode, 0);
    }
}

TEST_F(ConnectTest, NullHandleNeverFallsBackToTheDefaultContext) {
    Conn default_conn;
    ASSERT_EQ(default_conn.connect(":memory:").sqlcode, 0);
    void *null_handle = nullptr;
    EXPECT_EQ(Conn(&null_handle).exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(default_conn.exec_immediate("SELECT 1 FROM dual").sqlcode, 0);
    EXPECT_EQ(default_conn.commit_release().sqlcode, 0);
}

TEST_F(ConnectTest, FreeingUnknownContextsIsANoOp) {
    void *null_handle = nullptr, *unknown = reinterpret_cast<void *>(0x4242420);
    EXPECT_EQ(rt::context_free(&null_handle).sqlcode, 0);
    EXPECT_EQ(rt::context_free(&unknown).sqlcode, 0);
    void *handle = rt::context_allocate();
    void *copy = handle;
    EXPECT_EQ(rt::context_free(&handle).sqlcode, 0);
    EXPECT_EQ(rt::context_free(&copy).sqlcode, 0);
}

TEST_F(ConnectTest, FreeingAContextRollsBackItsWork) {
    const std::string db = dir.file("free.db");
    Context reader;
    Conn check = reader.conn();
    ASSERT_EQ(check.connect(db).sqlcode, 0);
    check.must("CREATE TABLE t (n NUMBER)");
    {
        Context writer;
        Conn conn = writer.conn("W");
        ASSERT_EQ(conn.connect(db).sqlcode, 0);
        conn.must("INSERT INTO t VALUES (1)");
    }
    EXPECT_TRUE(rt::column(check, "SELECT n FROM t").empty());
}

struct ConnectCase {
    const char *name;
    std::optional<std::string> connstr;  // "@dir/" prefixes the test folder
    std::optional<std::string> default_db;
    int32_t sqlcode;
};

// gtest prints a case by its name.
void PrintTo(const ConnectCase &c, std::ostream *out) { *out << c.name; }

class ConnectForms : public ConnectTest, public testing::WithParamInterface<ConnectCase> {
protected:
    std::optional<std::string> resolve(const std::optional<std::string> &path) {
        if (!path || path->rfind("@dir/", 0) != 0) return path;
        return dir.file(path->substr(5));
    }
};

TEST_P(ConnectForms, ConnectsOrRefuses) {
    const ConnectCase &c = GetParam();
    const std::string not_a_db = dir.file("garbage.db");
    FILE *f = std::fopen(not_a_db.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database file, but it is long enough to have a header of its own..........", f);
    std::fclose(f);

    const std::optional<std::string> default_db = resolve(c.default_db);
    rt::ScopedEnv env("SQLRT_DEFAULT_DB", default_db ? default_db->c_str() : nullptr);
    Context ctx;
    Conn conn = ctx.conn();
    const rt::Result r = conn.connect(resolve(c.connstr));
    EXPECT_EQ(r.sqlcode, c.sqlcode) << r.message;
    if (c.sqlcode < 0)
        EXPECT_EQ(r.message.rfind(rt::ora(c.sqlcode), 0), 0u) << r.message;
    else
        EXPECT_EQ(conn.exec_immediate("SELECT 1 FROM dual").sqlcode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectForms,
    testing::Values(ConnectCase{"NewFileIsCreated", "@dir/new.db", std::nullopt, 0},
                    ConnectCase{"MemoryDatabase", ":memory:", std::nullopt, 0},
                    ConnectCase{"DefaultDatabaseFromEnvironment", std::nullopt, "@dir/default.db", 0},
                    ConnectCase{"EmptyConnectStringUsesDefault", "", "@dir/default.db", 0},
                    ConnectCase{"NoDefaultDatabase", std::nullopt, std::nullopt, -12162},
                    ConnectCase{"EmptyDefaultDatabase", std::nullopt, "", -12162},
                    ConnectCase{"MissingFolder", "@dir/no/such/folder/x.db", std::nullopt, -12154},
                    ConnectCase{"FolderIsNoDatabase", "@dir/", std::nullopt, -12154},
                    ConnectCase{"FileIsNoDatabase", "@dir/garbage.db", std::nullopt, -12154},
                    ConnectCase{"DefaultIsNoDatabase", std::nullopt, "@dir/garbage.db", -12154}),
    [](const testing::TestParamInfo<ConnectCase> &param_info) { return std::string(param_info.param.name); });

TEST_F(ConnectTest, CredentialsAreCheckedAgainstSqlrtUsers) {
    const std::string db = dir.file("users.db");
    {
        Context setup;
        Conn conn = setup.conn();
        ASSERT_EQ(conn.connect(db).sqlcode, 0);
        conn.must("CREATE TABLE sqlrt_users (username VARCHAR2(30), password VARCHAR2(30))");
        conn.must("INSERT INTO sqlrt_users VALUES ('Scott', 'Tiger')");
        conn.must("COMMIT");
    }
    struct Case {
        const char *user, *password;
        int32_t sqlcode;
    };
    for (const Case &c : {Case{"Scott", "Tiger", 0}, Case{"SCOTT", "Tiger", 0}, Case{"scott", "Tiger", 0},
                          Case{"scott", "tiger", -1017}, Case{"scott", "Tiger ", -1017}, Case{"adams", "Tiger", -1017},
                          Case{"", "", -1017}}) {
        Context ctx;
        const rt::Result r = ctx.conn().connect(db, c.user, c.password);
        EXPECT_EQ(r.sqlcode, c.sqlcode) << c.user << "/" << c.password << ": " << r.message;
    }
}

TEST_F(ConnectTest, ConnectingAnOpenConnectionAgainFailsAndKeepsIt) {
    Context ctx;
    for (std::optional<std::string> at : {std::optional<std::string>{}, std::optional<std::string>{"DB"}}) {
        Conn conn = ctx.conn(at);
        ASSERT_EQ(conn.connect(":memory:").sqlcode, 0);
        conn.must("CREATE TABLE kept (n NUMBER)");
        const rt::Result again = conn.connect(dir.file("other.db"));
        EXPECT_EQ(again.sqlcode, -2121) << again.message;
        EXPECT_EQ(conn.exec_immediate("INSERT INTO kept VALUES (1)").sqlcode, 0);
    }
}

TEST_F(ConnectTest, NamesAreComparedWhole) {
    Context ctx;
    Conn db = ctx.conn("DB"), db1 = ctx.conn("DB1"), lower = ctx.conn("db"), empty = ctx.conn("");
    ASSERT_EQ(db1.connect(":memory:").sqlcode, 0);
    EXPECT_EQ(db.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(lower.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(empty.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(ctx.conn().exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(db.connect(":memory:").sqlcode, 0);
    EXPECT_EQ(empty.connect(":memory:").sqlcode, 0);
}

TEST_F(ConnectTest, NamedConnectionsOfOneContextSeeTheirOwnDatabases) {
    Context ctx;
    Conn a = ctx.conn("A"), b = ctx.conn("B");
    ASSERT_EQ(a.connect(dir.file("a.db")).sqlcode, 0);
    ASSERT_EQ(b.connect(dir.file("b.db")).sqlcode, 0);
    a.must("CREATE TABLE t (v VARCHAR2(5))");
    b.must("CREATE TABLE t (v VARCHAR2(5))");
    a.must("INSERT INTO t VALUES ('a')");
    b.must("INSERT INTO t VALUES ('b')");
    EXPECT_EQ(rt::column(a, "SELECT v FROM t"), std::vector<std::string>{"a"});
    EXPECT_EQ(rt::column(b, "SELECT v FROM t"), std::vector<std::string>{"b"});
}

TEST_F(ConnectTest, OneNameInTwoContextsIsTwoSessions) {
    Context one, two;
    Conn first = one.conn("DB"), second = two.conn("DB");
    ASSERT_EQ(first.connect(":memory:").sqlcode, 0);
    EXPECT_EQ(second.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    ASSERT_EQ(second.connect(":memory:").sqlcode, 0);
    first.must("CREATE TABLE only_first (n NUMBER)");
    EXPECT_EQ(second.exec_immediate("SELECT n FROM only_first").sqlcode, -942);
}

TEST_F(ConnectTest, CommitReleaseEndsTheSessionAndAllowsANewOne) {
    const std::string db = dir.file("release.db");
    Context ctx;
    Conn conn = ctx.conn("R");
    ASSERT_EQ(conn.connect(db).sqlcode, 0);
    conn.must("CREATE TABLE t (n NUMBER)");
    conn.must("INSERT INTO t VALUES (7)");
    ASSERT_EQ(conn.prepare(1, "SELECT n FROM t").sqlcode, 0);
    EXPECT_EQ(conn.commit_release().sqlcode, 0);
    EXPECT_EQ(conn.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    EXPECT_EQ(conn.commit_release().sqlcode, -1012);
    EXPECT_EQ(conn.execute(1).sqlcode, -1012);
    EXPECT_EQ(conn.close(1).sqlcode, 0);
    ASSERT_EQ(conn.connect(db).sqlcode, 0);
    EXPECT_EQ(rt::column(conn, "SELECT n FROM t"), std::vector<std::string>{"7"});
    // The statements of the ended session went with it.
    EXPECT_EQ(conn.execute(1).sqlcode, -1003);
}

TEST_F(ConnectTest, LockNotGrantedInTimeIsResourceBusy) {
    rt::ScopedEnv timeout("SQLRT_BUSY_TIMEOUT_MS", "0");
    const std::string db = dir.file("busy.db");
    Context ctx;
    Conn holder = ctx.conn("H"), waiter = ctx.conn("W");
    ASSERT_EQ(holder.connect(db).sqlcode, 0);
    ASSERT_EQ(waiter.connect(db).sqlcode, 0);
    holder.must("CREATE TABLE t (n NUMBER)");
    holder.must("INSERT INTO t VALUES (1)");
    const rt::Result r = waiter.exec_immediate("INSERT INTO t VALUES (2)");
    EXPECT_EQ(r.sqlcode, -54) << r.message;
    EXPECT_EQ(holder.commit().sqlcode, 0);
    EXPECT_EQ(waiter.exec_immediate("INSERT INTO t VALUES (2)").sqlcode, 0);
}

TEST_F(ConnectTest, MalformedVarcharIsRefused) {
    Context ctx;
    char bytes[4] = {};
    const uint16_t len = 10;  // more than the variable holds
    std::memcpy(bytes, &len, sizeof len);
    sqlrt_hostvar at{bytes, sizeof bytes};
    sqlrt_stmt stmt = rt::statement(SQLRT_COMMIT);
    stmt.at = &at;
    EXPECT_EQ(rt::run(ctx.ctxp(), stmt).sqlcode, -1458);
}

}  // namespace
