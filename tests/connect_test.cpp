// ORAConnect and ORADisconnect: routing of the session, the session date
// format, credentials, and the limits of the host variables.
#include <cstring>
#include <string>

#include "driver_fixture.h"

namespace {

using kxtest::journal_of;
using kxtest::Record;
using kxtest::ScopedEnv;

constexpr const char *kDefaultDateStatement = "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'";

class Connect : public testing::TestWithParam<kxtest::Variant> {
protected:
    kxtest::Session session{GetParam()};
    kxtest::TempDir dir;
    ScopedEnv default_db{"SQLRT_DEFAULT_DB", nullptr};
    ScopedEnv date_format{"KYTSQLDATEFORMAT", nullptr};

    void SetUp() override { setenv("SQLRT_DEFAULT_DB", dir.file("default.db").c_str(), 1); }

    Record<CLIConnection> connection(int32_t ctxno, const std::string &dbname, bool with_connstr, int16_t connmode) {
        auto conn = kxtest::connection(session.env(), ctxno, dbname, with_connstr ? dir.file(dbname + ".db") : "",
                                       connmode);
        session.fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS);
        return conn;
    }
};

struct RoutingCase {
    const char *name;
    int32_t ctxno;
    int16_t connmode;
    bool connstr;
    char extsession;
    int16_t defaultinuse;
    // expectations
    int32_t result;
    bool connects;
    int runs_on;        // context number whose runtime context the statements use
    bool named;         // AT :dbname
    bool date_statement;
    int16_t usedefault_after;
    int16_t defaultinuse_after;
};

TEST_P(Connect, RoutingTable) {
    const RoutingCase cases[] = {
        {"default by connmode 0", 3, 0, false, 0, 0, CLI_SUCCESS, true, 99, false, true, 1, 1},
        {"named by connmode 2", 3, 2, false, 0, 0, CLI_SUCCESS, true, 3, true, true, 0, 0},
        {"connect string", 5, 0, true, 0, 0, CLI_SUCCESS, true, 5, true, true, 0, 0},
        {"connect string, connmode 2", 7, 2, true, 0, 1, CLI_SUCCESS, true, 7, true, true, 0, 1},
        {"second default", 3, 0, false, 0, 1, CLI_ERROR, false, 99, false, false, 0, 1},
        {"external default", 3, 0, false, 1, 1, CLI_SUCCESS, false, 99, false, true, 1, 1},
        {"external named", 4, 2, false, 1, 0, CLI_SUCCESS, false, 4, true, true, 0, 0},
        {"named out of range", 20, 2, false, 0, 0, CLI_SUCCESS, false, 99, false, false, 0, 0},
        {"negative out of range", -1, 2, true, 0, 0, CLI_SUCCESS, false, 99, false, false, 0, 0},
    };
    for (const RoutingCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = connection(c.ctxno, "alpha" + std::to_string(c.ctxno), c.connstr, c.connmode);
        conn->extsession = c.extsession;
        session.env()->defaultinuse = c.defaultinuse;
        sqlrt_journal_clear();

        EXPECT_EQ(session.fn().Connect(conn.get()), c.result) << conn->errinfo.message;
        const auto connects = journal_of(SQLRT_CONNECT);
        ASSERT_EQ(connects.size(), c.connects ? 1u : 0u);
        if (c.connects) {
            EXPECT_EQ(connects[0].ctx, session.driver().context_handle(c.runs_on));
            EXPECT_EQ(kxtest::at_name(connects[0]), c.named ? conn->dbname : "<none>");
            EXPECT_EQ(connects[0].has_connstr, c.connstr ? 1 : 0);
            EXPECT_STREQ(connects[0].user, "scott");
            EXPECT_EQ(connects[0].iters, 64);  // the cursor cache
        }
        const auto dates = journal_of(SQLRT_EXECUTE_IMMEDIATE);
        ASSERT_EQ(dates.size(), c.date_statement ? 1u : 0u);
        if (c.date_statement) {
            EXPECT_STREQ(dates[0].text, kDefaultDateStatement);
            EXPECT_EQ(dates[0].ctx, session.driver().context_handle(c.runs_on));
            EXPECT_EQ(kxtest::at_name(dates[0]), c.named ? conn->dbname : "<none>");
        }
        EXPECT_EQ(conn->usedefault, c.usedefault_after);
        EXPECT_EQ(session.env()->defaultinuse, c.defaultinuse_after);
        if (c.result == CLI_ERROR) {
            EXPECT_EQ(kxtest::report(session.driver(), conn->errinfo).sqlstate, "08002");
        }
        if (c.connects && c.result == CLI_SUCCESS) session.fn().Disconnect(conn.get());
    }
}

TEST_P(Connect, DateFormatFromTheEnvironment) {
    const std::string longest(200, 'Y');
    const std::string too_long(201, 'Y');
    const struct {
        const char *value;  // nullptr: unset
        const char *statement;  // nullptr: none issued
    } cases[] = {
        {nullptr, kDefaultDateStatement},
        {"SKIP", nullptr},
        {"skip", nullptr},
        {"Skip", "alter session set nls_date_format='Skip'"},
        {"", "alter session set nls_date_format=''"},
        {"DD.MM.YYYY", "alter session set nls_date_format='DD.MM.YYYY'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "<unset>");
        ScopedEnv format("KYTSQLDATEFORMAT", c.value);
        auto conn = connection(2, "dates", false, 2);
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
        const auto dates = journal_of(SQLRT_EXECUTE_IMMEDIATE);
        ASSERT_EQ(dates.size(), c.statement ? 1u : 0u);
        if (c.statement) {
            EXPECT_STREQ(dates[0].text, c.statement);
        }
        session.fn().Disconnect(conn.get());
    }
    {
        ScopedEnv format("KYTSQLDATEFORMAT", longest.c_str());
        auto conn = connection(2, "dates", false, 2);
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
        const auto dates = journal_of(SQLRT_EXECUTE_IMMEDIATE);
        ASSERT_EQ(dates.size(), 1u);
        EXPECT_EQ(std::string(dates[0].text), "alter session set nls_date_format='" + longest + "'");
        session.fn().Disconnect(conn.get());
    }
    {
        ScopedEnv format("KYTSQLDATEFORMAT", too_long.c_str());
        auto conn = connection(2, "dates", false, 2);
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
        EXPECT_TRUE(journal_of(SQLRT_EXECUTE_IMMEDIATE).empty());
        EXPECT_EQ(journal_of(SQLRT_CONNECT).size(), 1u);  // the session is open all the same
        EXPECT_STREQ(conn->errinfo.sqlstate, "S1009");
        EXPECT_NE(std::strstr(conn->errinfo.message, "Date Format"), nullptr) << conn->errinfo.message;
        session.fn().Disconnect(conn.get());
    }
    {
        // A context number that issues nothing has no date-format statement to refuse.
        ScopedEnv format("KYTSQLDATEFORMAT", too_long.c_str());
        auto conn = connection(20, "nowhere", false, 2);
        std::strcpy(conn->errinfo.sqlstate, "keep!");
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
        EXPECT_TRUE(kxtest::journal().empty());
        EXPECT_STREQ(conn->errinfo.sqlstate, "keep!");
        EXPECT_STREQ(conn->errinfo.message, "");
    }
}

TEST_P(Connect, SkipDateFormatFlagReadsNoEnvironment) {
    ScopedEnv format("KYTSQLDATEFORMAT", "not a format");
    auto conn = connection(2, "dates", false, 2);
    conn->skipdatefmt = 1;
    sqlrt_journal_clear();
    ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
    EXPECT_TRUE(journal_of(SQLRT_EXECUTE_IMMEDIATE).empty());
    EXPECT_EQ(conn->errinfo.nativeerr, 0);
    session.fn().Disconnect(conn.get());
}

TEST_P(Connect, RejectedDateFormatStillConnects) {
    ScopedEnv format("KYTSQLDATEFORMAT", "QQ-XX");
    auto conn = connection(2, "dates", false, 2);
    std::strcpy(conn->errinfo.sqlstate, "01234");
    ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS);
    EXPECT_EQ(conn->errinfo.nativeerr, -1821);
    EXPECT_NE(std::strstr(conn->errinfo.message, "ORA-01821"), nullptr) << conn->errinfo.message;
    EXPECT_STREQ(conn->errinfo.sqlstate, "01234");  // left for ORASetErrorInfo
    EXPECT_EQ(kxtest::report(session.driver(), conn->errinfo).sqlstate, "HYZZZ");
    // The session is usable.
    EXPECT_EQ(session.fn().Transact(conn.get(), TRANSACT_COMMIT), CLI_SUCCESS);
    session.fn().Disconnect(conn.get());
}

// Names and connect strings are never cut: one that does not fit is refused
// before anything is issued.
TEST_P(Connect, NameAndConnectStringLimits) {
    const std::string name64(64, 'n');
    const std::string name65(65, 'n');
    const std::string path_dir = dir.file("");
    const std::string connstr128 = path_dir + std::string(128 - path_dir.size(), 'c');
    const std::string connstr129 = connstr128 + "c";
    const struct {
        const char *name;
        int32_t ctxno;
        std::string dbname;
        std::string connstr;
        int16_t connmode;
        int32_t result;
    } cases[] = {
        {"64-character name", 1, name64, "", 2, CLI_SUCCESS},
        {"65-character name", 1, name65, "", 2, CLI_ERROR},
        {"65-character name with a connect string", 1, name65, dir.file("x.db"), 0, CLI_ERROR},
        {"128-character connect string", 2, "c128", connstr128, 0, CLI_SUCCESS},
        {"129-character connect string", 2, "c129", connstr129, 0, CLI_ERROR},
        {"long name on the default connection", CTXNO_DEFAULT, name65 + name65, "", 0, CLI_SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = kxtest::connection(session.env(), c.ctxno, c.dbname, c.connstr, c.connmode);
        session.fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS);
        session.env()->defaultinuse = 0;
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), c.result) << conn->errinfo.message;
        if (c.result == CLI_ERROR) {
            EXPECT_TRUE(kxtest::journal().empty());
            EXPECT_STREQ(conn->errinfo.sqlstate, "08001");
        } else {
            const auto connects = journal_of(SQLRT_CONNECT);
            ASSERT_EQ(connects.size(), 1u);
            if (c.ctxno != CTXNO_DEFAULT) {
                EXPECT_EQ(kxtest::at_name(connects[0]), c.dbname);
            }
            if (!c.connstr.empty()) {
                EXPECT_EQ(std::string(connects[0].connstr), c.connstr);
            }
            EXPECT_EQ(session.fn().Disconnect(conn.get()), CLI_SUCCESS);
        }
    }
}

TEST_P(Connect, CredentialsAndEncodedPasswords) {
    const std::string file = dir.file("users.db");
    kxtest::seed_database(file, "CREATE TABLE sqlrt_users(username, password); INSERT INTO sqlrt_users VALUES ('SCOTT', 'tiger');");
    const std::string tiger = kxtest::encode_password("tiger");
    const struct {
        const char *name;
        std::string passwd;
        int16_t encoded;
        int32_t result;
        int32_t nativeerr;
        const char *sqlstate;  // after ORASetErrorInfo
        bool issued;
    } cases[] = {
        {"plain password", "tiger", 0, CLI_SUCCESS, 0, "", true},
        {"wrong password", "lion", 0, CLI_ERROR, -1017, "HYZZZ", true},
        {"encoded password", tiger, 1, CLI_SUCCESS, 0, "", true},
        {"encoded form taken as plain text", tiger, 0, CLI_ERROR, -1017, "HYZZZ", true},
        {"encoded flag 2 counts as not set", "tiger", 2, CLI_SUCCESS, 0, "", true},
        {"not decodable", "tig-er", 1, CLI_ERROR, 0, "08001", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = kxtest::connection(session.env(), 6, "users", file, 0);
        ASSERT_EQ(session.fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, c.passwd.c_str(), CLI_NTS), CLI_SUCCESS);
        conn->pwdencoded = c.encoded;
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn.get()), c.result) << conn->errinfo.message;
        EXPECT_EQ(journal_of(SQLRT_CONNECT).size(), c.issued ? 1u : 0u);
        if (c.result == CLI_ERROR) {
            EXPECT_EQ(conn->errinfo.nativeerr, c.nativeerr);
            EXPECT_EQ(kxtest::report(session.driver(), conn->errinfo).sqlstate, c.sqlstate);
            EXPECT_TRUE(journal_of(SQLRT_EXECUTE_IMMEDIATE).empty());
        } else {
            session.fn().Disconnect(conn.get());
        }
    }
}

// Fields the host left without their NUL are refused, not read past.
TEST_P(Connect, UnterminatedFieldsAreRefused) {
    auto user = kxtest::connection(session.env(), 6, "users", dir.file("u.db"), 0);
    std::memset(user->user, 'u', sizeof user->user);
    auto passwd = kxtest::connection(session.env(), 6, "users", dir.file("u.db"), 0);
    std::memset(passwd->passwd, 'p', sizeof passwd->passwd);
    for (CLIConnection *conn : {user.get(), passwd.get()}) {
        sqlrt_journal_clear();
        ASSERT_EQ(session.fn().Connect(conn), CLI_ERROR);
        EXPECT_STREQ(conn->errinfo.sqlstate, "08001");
        EXPECT_TRUE(kxtest::journal().empty());
    }
}

TEST_P(Connect, FailedConnectChangesNoFlag) {
    auto conn = connection(3, "", false, 0);  // the default connection
    sqlrt_fail_next(SQLRT_CONNECT, -12541, "ORA-12541: TNS:no listener");
    std::strcpy(conn->errinfo.sqlstate, "zzzzz");
    ASSERT_EQ(session.fn().Connect(conn.get()), CLI_ERROR);
    EXPECT_EQ(conn->errinfo.nativeerr, -12541);
    EXPECT_STREQ(conn->errinfo.message, "ORA-12541: TNS:no listener");
    EXPECT_STREQ(conn->errinfo.sqlstate, "zzzzz");
    EXPECT_EQ(conn->usedefault, 0);
    EXPECT_EQ(session.env()->defaultinuse, 0);
    EXPECT_TRUE(journal_of(SQLRT_EXECUTE_IMMEDIATE).empty());
    // The host may try again.
    ASSERT_EQ(session.fn().Connect(conn.get()), CLI_SUCCESS) << conn->errinfo.message;
    EXPECT_EQ(conn->usedefault, 1);
    EXPECT_EQ(conn->errinfo.nativeerr, -12541);  // success leaves the report
    session.fn().Disconnect(conn.get());
}

INSTANTIATE_TEST_SUITE_P(Variants, Connect, testing::ValuesIn(kxtest::variants()), kxtest::variant_name);

}  // namespace
