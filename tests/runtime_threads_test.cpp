// Contexts used from several threads at once.
#include <thread>

#include "runtime_calls.h"

namespace {

// Each thread works on its own context and connection name.
void work(int id, int32_t *failures, std::string *last) {
    rt::Context ctx;
    rt::Conn conn = ctx.conn("DB");
    if (conn.connect(":memory:").sqlcode != 0) {
        ++*failures;
        return;
    }
    conn.must("CREATE TABLE t (n NUMBER, s VARCHAR2(20))");
    if (conn.prepare(1, "INSERT INTO t VALUES (:n, :s)").sqlcode != 0) ++*failures;
    for (int32_t i = 0; i < 200; ++i) {
        rt::Descriptor binds(2);
        binds.native(0, SQLT_INT, i);
        binds.text(1, "thread" + std::to_string(id));
        if (conn.execute(1, binds.get()).rows != 1) ++*failures;
        if (i % 50 == 0 && conn.commit().sqlcode != 0) ++*failures;
    }
    const std::vector<std::string> rows = rt::column(conn, "SELECT COUNT(*) || ' ' || MAX(s) FROM t");
    *last = rows.empty() ? "" : rows[0];
}

TEST(Threads, ContextsOnTwoThreadsDoNotMix) {
    int32_t failures[2] = {};
    std::string last[2];
    std::thread a(work, 1, &failures[0], &last[0]);
    std::thread b(work, 2, &failures[1], &last[1]);
    // Contexts come and go on a third thread meanwhile.
    std::thread churn([] {
        for (int i = 0; i < 200; ++i) {
            void *handle = rt::context_allocate();
            void *kept = handle;
            rt::Conn conn(&kept);
            conn.close(1);
            rt::context_free(&handle);
            EXPECT_EQ(conn.commit().sqlcode, -1012);
        }
    });
    a.join();
    b.join();
    churn.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    EXPECT_EQ(last[0], "200 thread1");
    EXPECT_EQ(last[1], "200 thread2");
}

// A thread keeps finding the contexts it used without asking the registry;
// one that another thread freed meanwhile must still read as gone.
TEST(Threads, ContextFreedOnAnotherThreadIsGoneHere) {
    void *handle = rt::context_allocate();
    rt::Conn conn(&handle, "DB");
    ASSERT_EQ(conn.connect(":memory:").sqlcode, 0);
    ASSERT_EQ(conn.exec_immediate("CREATE TABLE t (n NUMBER)").sqlcode, 0);
    void *copy = handle;
    std::thread([&copy] { EXPECT_EQ(rt::context_free(&copy).sqlcode, 0); }).join();
    EXPECT_EQ(conn.exec_immediate("INSERT INTO t VALUES (1)").sqlcode, -1012);
    EXPECT_EQ(conn.close(1).sqlcode, 0);
    // Nor does a context made there later answer for it.
    void *later = nullptr;
    std::thread([&later] { later = rt::context_allocate(); }).join();
    EXPECT_NE(later, handle);
    EXPECT_EQ(conn.exec_immediate("SELECT 1 FROM dual").sqlcode, -1012);
    rt::Conn fresh(&later, "DB");
    EXPECT_EQ(fresh.connect(":memory:").sqlcode, 0);
    EXPECT_EQ(fresh.exec_immediate("CREATE TABLE t (n NUMBER)").sqlcode, 0);
    EXPECT_EQ(rt::context_free(&later).sqlcode, 0);
}

}  // namespace
