// ORAAllocContext and ORAFreeContext, and the runtime context of each statement.
#include <set>

#include "driver_fixture.h"

namespace {

using kxtest::journal;
using kxtest::journal_of;

const int kContextNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 99};

TEST(Contexts, AllocateSeventeenAfterEnablingThreads) {
    kxtest::Driver driver(kxtest::context_variant());
    sqlrt_test_reset();
    ASSERT_EQ(driver.fn().AllocContext(), CLI_SUCCESS);
    const auto entries = journal();
    ASSERT_EQ(entries.size(), 18u);
    EXPECT_EQ(entries[0].kind, SQLRT_ENABLE_THREADS);
    std::set<void *> handles;
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, SQLRT_CONTEXT_ALLOCATE);
        EXPECT_EQ(entries[i].ctx, nullptr);  // context statements run on the default context
    }
    for (int ctxno : kContextNumbers) handles.insert(driver.context_handle(ctxno));
    EXPECT_EQ(handles.size(), 17u);
    EXPECT_EQ(handles.count(nullptr), 0u);
    EXPECT_EQ(driver.fn().FreeContext(), CLI_SUCCESS);
}

TEST(Contexts, FreeReleasesEveryHandleAndIsHarmlessTwice) {
    kxtest::Driver driver(kxtest::context_variant());
    driver.fn().AllocContext();
    sqlrt_test_reset();
    ASSERT_EQ(driver.fn().FreeContext(), CLI_SUCCESS);
    EXPECT_EQ(journal_of(SQLRT_CONTEXT_FREE).size(), 17u);
    for (int ctxno : kContextNumbers) EXPECT_EQ(driver.context_handle(ctxno), nullptr) << ctxno;
    EXPECT_EQ(driver.fn().FreeContext(), CLI_SUCCESS);
}

// A statement on a freed context fails in the runtime; it never runs on another context.
TEST(Contexts, StatementAfterFreeIsNotLoggedOn) {
    kxtest::Driver driver(kxtest::context_variant());
    kxtest::TempDir dir;
    auto env = kxtest::zeroed<CLIEnvironment>();
    driver.fn().AllocContext();
    driver.fn().FreeContext();
    auto conn = kxtest::connection(env.get(), 3, "alpha", dir.file("a.db"), 2);
    ASSERT_EQ(driver.fn().Connect(conn.get()), CLI_ERROR);
    EXPECT_EQ(conn->errinfo.nativeerr, -1012);
    EXPECT_EQ(conn->usedefault, 0);
}

TEST(Contexts, PlainBuildIssuesNoContextStatement) {
    kxtest::Driver driver(kxtest::plain_variant());
    kxtest::TempDir dir;
    sqlrt_test_reset();
    EXPECT_EQ(driver.fn().AllocContext(), CLI_SUCCESS);
    EXPECT_TRUE(journal().empty());

    auto env = kxtest::zeroed<CLIEnvironment>();
    auto conn = kxtest::connection(env.get(), 3, "alpha", dir.file("a.db"), 2);
    ASSERT_EQ(driver.fn().Connect(conn.get()), CLI_SUCCESS) << conn->errinfo.message;
    for (const auto &entry : journal()) {
        EXPECT_EQ(entry.ctx, nullptr);  // the runtime's default context
        EXPECT_EQ(kxtest::at_name(entry), "alpha");  // named connections keep their AT clause
    }
    EXPECT_EQ(driver.fn().Disconnect(conn.get()), CLI_SUCCESS);

    sqlrt_journal_clear();
    EXPECT_EQ(driver.fn().FreeContext(), CLI_SUCCESS);
    EXPECT_TRUE(journal().empty());
}

}  // namespace
