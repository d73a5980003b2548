// Sixteen connections at work on sixteen threads at once, each on its own
// context number, connection name and database file: connecting with plain
// and encoded passwords against a credential table, inserting arrays,
// fetching, committing or rolling back, and disconnecting, round after
// round.  At the end every committed row is in its file and no other.
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "fetch_support.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 12;
constexpr int32_t kRowsPerRound = 5;

bool committed(int round) { return round % 3 != 2; }  // every third round rolls back

std::string password_of(int thread) { return "pw" + std::string(static_cast<size_t>(thread % 7 + 1), 'k') + std::to_string(thread); }

class ConcurrentSessions : public testing::TestWithParam<kxtest::Variant> {
protected:
    kxtest::Session session{GetParam()};
    kxtest::TempDir dir;

    std::string file_of(int thread) const { return dir.file("thread" + std::to_string(thread) + ".db"); }
};

// One thread's rounds; every failure goes into `failures`, one line each.
void run_rounds(kxtest::Session &session, int thread, const std::string &file, std::string &failures) {
    std::ostringstream log;
    CLIDbmsFunctions &fn = session.fn();
    const std::string user = "user" + std::to_string(thread);
    const std::string plain = password_of(thread);
    const std::string encoded = kxtest::encode_password(plain);
    int32_t rows_committed = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto conn = kxtest::connection(session.env(), thread, "conn" + std::to_string(thread), file, 2);
        const bool use_encoded = round % 2 == 1;
        const std::string &passwd = use_encoded ? encoded : plain;
        fn.SetConnectionInfo(conn.get(), user.c_str(), CLI_NTS, passwd.c_str(), CLI_NTS);
        conn->pwdencoded = use_encoded ? 1 : 0;
        if (fn.Connect(conn.get()) != CLI_SUCCESS) {
            log << "round " << round << ": connect: " << conn->errinfo.message << "\n";
            continue;
        }

        auto insert = kxtest::statement(conn.get(), 0, "INSERT INTO items VALUES (?, ?)");
        insert->arraysize = kRowsPerRound;
        std::vector<int32_t> rounds(kRowsPerRound, round), numbers;
        for (int32_t n = 0; n < kRowsPerRound; ++n) numbers.push_back(n);
        if (fn.Prepare(insert.get()) == CLI_SUCCESS && insert->parmcnt == 2) {
            kxtest::bind_integer(insert->parmtbl[0], rounds.data());
            kxtest::bind_integer(insert->parmtbl[1], numbers.data());
            if (fn.Execute(insert.get()) != CLI_SUCCESS)
                log << "round " << round << ": insert: " << insert->errinfo.message << "\n";
        } else {
            log << "round " << round << ": prepare: " << insert->errinfo.message << "\n";
        }
        fn.FreeStmt(insert.get(), FREE_DROP);
        if (fn.Transact(conn.get(), committed(round) ? TRANSACT_COMMIT : TRANSACT_ROLLBACK) != CLI_SUCCESS)
            log << "round " << round << ": transact: " << conn->errinfo.message << "\n";
        if (committed(round)) rows_committed += kRowsPerRound;

        auto query = kxtest::statement(conn.get(), 1, "SELECT batch, n FROM items ORDER BY batch, n", 1);
        query->arraysize = 4;
        int32_t fetched = 0;
        if (fn.ExecDirect(query.get()) == CLI_SUCCESS) {
            int32_t rc = CLI_SUCCESS;
            while (rc == CLI_SUCCESS) rc = fn.Fetch(query.get());
            if (rc == CLI_ERROR) log << "round " << round << ": fetch: " << query->errinfo.message << "\n";
            fetched = query->rowsdone;
        } else {
            log << "round " << round << ": query: " << query->errinfo.message << "\n";
        }
        if (fetched != rows_committed)
            log << "round " << round << ": " << fetched << " rows fetched, " << rows_committed << " committed\n";
        fn.FreeStmt(query.get(), FREE_DROP);
        if (fn.Disconnect(conn.get()) != CLI_SUCCESS)
            log << "round " << round << ": disconnect: " << conn->errinfo.message << "\n";
    }
    failures = log.str();
}

TEST_P(ConcurrentSessions, EveryThreadKeepsExactlyItsCommittedRows) {
    for (int t = 0; t < kThreads; ++t) {
        kxtest::seed_database(file_of(t), "CREATE TABLE sqlrt_users(username, password);"
                                          "INSERT INTO sqlrt_users VALUES ('USER" + std::to_string(t) + "', '" +
                                              password_of(t) + "');"
                                              "CREATE TABLE items (batch NUMBER(5), n NUMBER(5));");
    }
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(run_rounds, std::ref(session), t, file_of(t), std::ref(failures[t]));
    for (auto &thread : threads) thread.join();

    std::vector<std::string> expected;
    for (int round = 0; round < kRounds; ++round)
        if (committed(round)) expected.push_back(std::to_string(round) + ":" + std::to_string(kRowsPerRound));
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(failures[t], "");
        EXPECT_EQ(kxtest::sqlite_column(file_of(t), "SELECT batch || ':' || COUNT(*) FROM items GROUP BY batch"
                                                    " HAVING COUNT(DISTINCT n) = COUNT(*) ORDER BY batch"),
                  expected);
    }
}

// Decoding alone, as often as the threads can: a connection whose context
// number issues nothing still decodes its password first, and a password that
// does not decode is refused.
TEST_P(ConcurrentSessions, EncodedPasswordsDecodeOnEveryThread) {
    constexpr int kCalls = 3000;
    std::vector<int> refused(kThreads);
    sqlrt_journal_clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &refused] {
            auto conn = kxtest::connection(session.env(), 20, "nowhere", "", 2);
            const std::string encoded = kxtest::encode_password(password_of(t));
            session.fn().SetConnectionInfo(conn.get(), "user", CLI_NTS, encoded.c_str(), CLI_NTS);
            conn->pwdencoded = 1;
            conn->skipdatefmt = 1;
            for (int i = 0; i < kCalls; ++i)
                if (session.fn().Connect(conn.get()) != CLI_SUCCESS) ++refused[t];
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(refused, std::vector<int>(kThreads, 0));
    EXPECT_TRUE(kxtest::journal().empty());
}

std::vector<kxtest::Variant> context_variants() {
    std::vector<kxtest::Variant> with_contexts;
    for (const auto &variant : kxtest::variants())
        if (variant.contexts) with_contexts.push_back(variant);
    return with_contexts;
}

INSTANTIATE_TEST_SUITE_P(Variants, ConcurrentSessions, testing::ValuesIn(context_variants()), kxtest::variant_name);

}  // namespace
