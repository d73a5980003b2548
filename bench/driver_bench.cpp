// Array fetch and array insert through the driver, beside the engine's own
// step-and-read and prepared-insert loops on the same data.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx_cli.h"
#include "kx_host.h"

namespace {

constexpr int kRows = 100000;
constexpr int kInsertRows = 10000;
constexpr int kArraySize = 100;

const char *const kQuery = "SELECT id, name, amount FROM bench";

std::string database_path() {
    static const std::string path = [] {
        char pattern[] = "/tmp/kxbench.XXXXXX";
        const char *dir = mkdtemp(pattern);
        return std::string(dir ? dir : "/tmp") + "/bench.db";
    }();
    return path;
}

void sqlite_exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

template <typename T>
struct Freer {
    void operator()(T *p) const { std::free(p); }
};
template <typename T>
std::unique_ptr<T, Freer<T>> zeroed() {
    return std::unique_ptr<T, Freer<T>>(static_cast<T *>(std::calloc(1, sizeof(T))));
}

// A host session on liboradrv.so.8.thread with one named connection.
class DriverSession {
public:
    DriverSession() {
        char error[256] = {};
        driver_ = kxhost_load(KX_DRIVER_8T, error, sizeof error);
        if (!driver_) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(1);
        }
        fn_ = kxhost_functions(driver_);
        fn_->AllocContext();
        conn_->env = env_.get();
        conn_->ctxno = 1;
        conn_->connmode = 2;
        std::strcpy(conn_->dbname, "bench");
        std::snprintf(conn_->connstr, sizeof conn_->connstr, "%s", database_path().c_str());
        fn_->SetConnectionInfo(conn_.get(), "bench", CLI_NTS, "bench", CLI_NTS);
        if (fn_->Connect(conn_.get()) != CLI_SUCCESS) {
            std::fprintf(stderr, "connect: %s\n", conn_->errinfo.message);
            std::exit(1);
        }
    }
    ~DriverSession() {
        fn_->Disconnect(conn_.get());
        fn_->FreeContext();
        kxhost_unload(driver_);
    }
    CLIDbmsFunctions &fn() { return *fn_; }
    CLIConnection *conn() { return conn_.get(); }

    void exec(const char *sql) {
        auto stmt = zeroed<CLIStatement>();
        stmt->conn = conn_.get();
        std::snprintf(stmt->sqltext, sizeof stmt->sqltext, "%s", sql);
        if (fn_->ExecDirect(stmt.get()) != CLI_SUCCESS) {
            std::fprintf(stderr, "%s: %s\n", sql, stmt->errinfo.message);
            std::exit(1);
        }
        fn_->FreeStmt(stmt.get(), FREE_DROP);
    }

    // rows (id, name, amount) in one array execution; names are 16 characters.
    int32_t insert_rows(const char *sql, int first, int count, bool with_amount) {
        std::vector<int32_t> ids(static_cast<size_t>(count));
        std::vector<char> names(static_cast<size_t>(count) * 16 + 1);
        std::vector<double> amounts(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            ids[static_cast<size_t>(i)] = first + i;
            std::snprintf(&names[static_cast<size_t>(i) * 16], 17, "customer-%07d", first + i);
            amounts[static_cast<size_t>(i)] = (first + i) * 1.25;
        }
        int32_t name_length = 16;
        auto stmt = zeroed<CLIStatement>();
        stmt->conn = conn_.get();
        stmt->arraysize = count;
        std::snprintf(stmt->sqltext, sizeof stmt->sqltext, "%s", sql);
        fn_->Prepare(stmt.get());
        CLIVarInfo *p = stmt->parmtbl;
        p[0].ctype = 4;
        p[0].buflen = 4;
        p[0].databuf = ids.data();
        p[1].ctype = 1;
        p[1].databuf = names.data();
        p[1].lenbuf = &name_length;
        if (with_amount) {
            p[2].ctype = 8;
            p[2].buflen = 8;
            p[2].databuf = amounts.data();
        }
        const int32_t rc = fn_->Execute(stmt.get());
        if (rc != CLI_SUCCESS) std::fprintf(stderr, "%s: %s\n", sql, stmt->errinfo.message);
        fn_->FreeStmt(stmt.get(), FREE_DROP);
        return rc;
    }

private:
    kxhost_driver *driver_ = nullptr;
    CLIDbmsFunctions *fn_ = nullptr;
    std::unique_ptr<CLIEnvironment, Freer<CLIEnvironment>> env_ = zeroed<CLIEnvironment>();
    std::unique_ptr<CLIConnection, Freer<CLIConnection>> conn_ = zeroed<CLIConnection>();
};

// The tables once, created and filled through the driver as a host would.
void create_data() {
    static bool done = false;
    if (done) return;
    done = true;
    DriverSession session;
    session.exec("CREATE TABLE bench (id NUMBER(10) NOT NULL, name VARCHAR2(30), amount NUMBER(12,2))");
    session.exec("CREATE TABLE sink (id NUMBER(10), name VARCHAR2(30))");
    for (int first = 0; first < kRows; first += kInsertRows)
        session.insert_rows("INSERT INTO bench VALUES (?, ?, ?)", first, kInsertRows, true);
    session.fn().Transact(session.conn(), TRANSACT_COMMIT);
    // The engine's own insert loop writes a table of its own, without rules.
    sqlite3 *db = nullptr;
    sqlite3_open(database_path().c_str(), &db);
    sqlite_exec(db, "CREATE TABLE sink_engine (id INTEGER, name TEXT)");
    sqlite3_close(db);
}

void BM_DriverArrayFetch(benchmark::State &state) {
    create_data();
    DriverSession session;
    int64_t rows = 0;
    for (auto _ : state) {
        auto stmt = zeroed<CLIStatement>();
        stmt->conn = session.conn();
        stmt->isquery = 1;
        stmt->arraysize = kArraySize;
        std::strcpy(stmt->sqltext, kQuery);
        if (session.fn().ExecDirect(stmt.get()) != CLI_SUCCESS) state.SkipWithError(stmt->errinfo.message);
        int32_t rc = CLI_SUCCESS;
        while (rc == CLI_SUCCESS) rc = session.fn().Fetch(stmt.get());
        if (rc == CLI_ERROR) state.SkipWithError(stmt->errinfo.message);
        rows += stmt->rowsdone;
        benchmark::DoNotOptimize(stmt->coltbl[1].databuf);
        session.fn().FreeStmt(stmt.get(), FREE_DROP);
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_DriverArrayFetch)->Unit(benchmark::kMillisecond);

// The engine's own loop over the query: step, and read each row into a
// slot of a row buffer with `read_row`.
template <typename ReadRow>
void engine_step_loop(benchmark::State &state, ReadRow read_row) {
    create_data();
    sqlite3 *db = nullptr;
    sqlite3_open(database_path().c_str(), &db);
    int64_t rows = 0;
    std::vector<char> buffer(kArraySize * 64);
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
        int row = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) read_row(stmt, &buffer[static_cast<size_t>(row++ % kArraySize) * 64]);
        rows += row;
        benchmark::DoNotOptimize(buffer.data());
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}

void copy_text(sqlite3_stmt *stmt, int column, char *slot, size_t room) {
    const unsigned char *text = sqlite3_column_text(stmt, column);
    const auto n = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
    if (text) std::memcpy(slot, text, n < room ? n : room);
}

// Every value read as text, as the driver's buffers hold them.
void BM_EngineStepLoop(benchmark::State &state) {
    engine_step_loop(state, [](sqlite3_stmt *stmt, char *slot) {
        for (int c = 0; c < 3; ++c) copy_text(stmt, c, slot + c * 20, 20);
    });
}
BENCHMARK(BM_EngineStepLoop)->Unit(benchmark::kMillisecond);

// Every value read in its stored type, without text conversion.
void BM_EngineStepLoopNative(benchmark::State &state) {
    engine_step_loop(state, [](sqlite3_stmt *stmt, char *slot) {
        const int64_t id = sqlite3_column_int64(stmt, 0);
        std::memcpy(slot, &id, sizeof id);
        copy_text(stmt, 1, slot + 8, 30);
        const double amount = sqlite3_column_double(stmt, 2);
        std::memcpy(slot + 40, &amount, sizeof amount);
    });
}
BENCHMARK(BM_EngineStepLoopNative)->Unit(benchmark::kMillisecond);

void BM_DriverArrayInsert(benchmark::State &state) {
    create_data();
    DriverSession session;
    for (auto _ : state) {
        if (session.insert_rows("INSERT INTO sink VALUES (?, ?)", 0, kInsertRows, false) != CLI_SUCCESS)
            state.SkipWithError("insert failed");
        state.PauseTiming();
        session.fn().Transact(session.conn(), TRANSACT_ROLLBACK);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_DriverArrayInsert)->Unit(benchmark::kMillisecond);

// The engine's own prepared insert in a transaction, rolled back.
void BM_EnginePreparedInsert(benchmark::State &state) {
    create_data();
    sqlite3 *db = nullptr;
    sqlite3_open(database_path().c_str(), &db);
    char name[30];
    for (auto _ : state) {
        sqlite_exec(db, "BEGIN");
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO sink_engine VALUES (?, ?)", -1, &stmt, nullptr);
        for (int i = 0; i < kInsertRows; ++i) {
            std::snprintf(name, sizeof name, "customer-%07d", i);
            sqlite3_bind_int(stmt, 1, i);
            sqlite3_bind_text(stmt, 2, name, 16, SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        state.PauseTiming();
        sqlite_exec(db, "ROLLBACK");
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_EnginePreparedInsert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
