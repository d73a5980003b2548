// Routing of the statement entry points: the runtime context, the AT
// clause and the identity of every statement, and connection names that
// cannot be passed.
#include <cstring>
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace {

using kxtest::host_message;

class Routing : public testing::TestWithParam<kxtest::Variant> {
protected:
    kxtest::ConnectedSession db{GetParam()};

    void SetUp() override {
        db.exec("CREATE TABLE p (n NUMBER)");
        sqlrt_journal_clear();
    }
};

// Every statement of a record runs on its connection's runtime context,
// AT its name for a named connection, under one identity per slot.
TEST_P(Routing, StatementsRunOnTheirConnection) {
    CLIConnection *standard = db.open_default();
    standard->ctxno = 5;  // ignored once the connection is the default one
    const struct {
        const char *name;
        CLIConnection *conn;
        int context;
        const char *at;
    } cases[] = {{"named", db.conn(), 3, "main"}, {"default", standard, 99, "<none>"}};
    std::vector<int32_t> identities;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sqlrt_journal_clear();
        CLIStatement *query = db.prepared("SELECT 1 FROM dual", 1, 2, c.conn);
        ASSERT_EQ(db.fn().Execute(query), CLI_SUCCESS) << query->errinfo.message;
        CLIStatement *insert = db.prepared("INSERT INTO p VALUES (1)", 0, 2, c.conn);
        ASSERT_EQ(db.fn().Execute(insert), CLI_SUCCESS) << insert->errinfo.message;
        const std::vector<int32_t> kinds = {SQLRT_PREPARE, SQLRT_OPEN, SQLRT_DESCRIBE_SELECT, SQLRT_PREPARE,
                                            SQLRT_EXECUTE};
        ASSERT_EQ(kxtest::journal_kinds(), kinds);
        const auto entries = kxtest::journal();
        for (const auto &entry : entries) {
            EXPECT_EQ(entry.ctx, db.context_of(c.context)) << entry.kind;
            EXPECT_EQ(kxtest::at_name(entry), c.at) << entry.kind;
            EXPECT_EQ(entry.stmtid, entries[0].stmtid) << entry.kind;
        }
        identities.push_back(entries[0].stmtid);
        ASSERT_EQ(db.fn().Transact(c.conn, TRANSACT_COMMIT), CLI_SUCCESS);  // both work on one file
    }
    EXPECT_NE(identities[0], identities[1]);
}

// A name of 64 characters is passed whole; a longer one is refused before
// anything is issued.  The default connection carries no name, so its
// dbname is never looked at, nor is a name nothing is issued for.
TEST_P(Routing, ConnectionNameLongerThan64IsRefused) {
    const std::string name64(64, 'n');
    CLIConnection *conn = db.open_named(5, name64);
    CLIStatement *insert = db.prepared("INSERT INTO p VALUES (1)", 0, 0, conn);
    CLIStatement *query = db.prepared("SELECT n FROM p", 1, 1, conn);
    ASSERT_EQ(db.fn().Execute(insert), CLI_SUCCESS) << insert->errinfo.message;
    for (const auto &entry : kxtest::journal()) EXPECT_EQ(kxtest::at_name(entry), name64);

    std::strcpy(conn->dbname, (name64 + "n").c_str());
    insert->errinfo.rowcount = -55;
    sqlrt_journal_clear();
    const auto expect_refused = [](const CLIStatement *stmt) {
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        EXPECT_EQ(stmt->errinfo.message, host_message(15, "Connection Name"));
    };
    for (CLIStatement *stmt : {insert, query}) {
        ASSERT_EQ(db.fn().Execute(stmt), CLI_ERROR);
        expect_refused(stmt);
    }
    ASSERT_EQ(db.fn().Prepare(insert), CLI_ERROR);
    expect_refused(insert);
    EXPECT_TRUE(kxtest::journal().empty());
    EXPECT_EQ(insert->errinfo.rowcount, -55);
    std::strcpy(conn->dbname, name64.c_str());
    ASSERT_EQ(db.fn().Transact(conn, TRANSACT_COMMIT), CLI_SUCCESS);  // the default connection writes next

    const std::string long_name(100, 'x');
    CLIConnection *standard = db.open_default();
    std::strcpy(standard->dbname, long_name.c_str());
    CLIStatement *on_default = db.prepared("INSERT INTO p VALUES (2)", 0, 3, standard);
    EXPECT_EQ(db.fn().Execute(on_default), CLI_SUCCESS) << on_default->errinfo.message;
    CLIStatement *nowhere = db.prepared("INSERT INTO p VALUES (3)", 0, 3, db.unconnected(20, long_name));
    sqlrt_journal_clear();
    EXPECT_EQ(db.fn().Execute(nowhere), CLI_SUCCESS);
    EXPECT_TRUE(kxtest::journal().empty());
}

// A preparation refused for its connection name has allocated nothing: no
// descriptor and no parameter entry waits for a release that the same name
// would refuse.
TEST_P(Routing, RefusedNameAllocatesNothing) {
    CLIConnection *conn = db.open_named(5, "short");
    const int32_t descriptors = sqlrt_live_descriptors();
    std::strcpy(conn->dbname, std::string(65, 'n').c_str());
    CLIStatement *stmt = db.statement("INSERT INTO p VALUES (?)", 0, 0, conn);
    sqlrt_journal_clear();

    ASSERT_EQ(db.fn().Prepare(stmt), CLI_ERROR);
    EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
    EXPECT_EQ(stmt->errinfo.message, host_message(15, "Connection Name"));
    EXPECT_TRUE(kxtest::journal().empty());
    EXPECT_EQ(stmt->seldesc, nullptr);
    EXPECT_EQ(stmt->binddesc, nullptr);
    EXPECT_EQ(stmt->parmtbl, nullptr);
    EXPECT_EQ(sqlrt_live_descriptors(), descriptors);
    EXPECT_EQ(db.fn().FreeStmt(stmt, FREE_DROP), CLI_ERROR);  // its close step refuses the name too
    std::strcpy(conn->dbname, "short");
}

INSTANTIATE_TEST_SUITE_P(Variants, Routing, testing::ValuesIn(kxtest::variants()), kxtest::variant_name);

}  // namespace
