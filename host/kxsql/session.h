// One kxsql session: a loaded driver variant, its runtime contexts, one
// connection, and the statements run on it one after another.  Every
// failure is printed on standard error as the host sees it after
// ORASetErrorInfo: where the statement starts, SQLSTATE and message.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "interrupts.h"
#include "kx_host.h"
#include "options.h"
#include "statement_reader.h"

namespace kxsql {

// Host records come zero-filled from calloc and go back with free, as a
// host CLI layer allocates them.
struct FreeRecord {
    void operator()(void *record) const { std::free(record); }
};
template <typename T>
using Record = std::unique_ptr<T, FreeRecord>;

class Session {
public:
    enum class Outcome { Done, Failed, Interrupted };

    explicit Session(const Options &options);
    // A connection still open is rolled back before the disconnect.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Loads the driver and allocates its runtime contexts.
    bool load(const std::string &driver_path);
    // Stores the connection information and connects.
    bool connect();
    // Runs one statement (COMMIT and ROLLBACK through the transaction entry
    // point).  A query stops fetching at an interrupt.
    Outcome run(const Statement &statement);
    // Ends the connection, which commits, after a rollback when asked; then
    // frees the runtime contexts.  A rollback that fails leaves the
    // connection to end with the process, so that nothing is committed.
    bool end(bool roll_back);

private:
    Outcome run_query(const Statement &statement);
    bool run_other(const Statement &statement);
    bool transact(int16_t type, int line);
    bool release(CLIStatement &stmt, int line);
    Record<CLIStatement> new_statement(const Statement &statement, bool query);
    void report_failure(CLIErrorInfo &info, int line, const char *label = "ERROR");

    template <typename... Params, typename... Args>
    int32_t call(int32_t (*entry)(Params...), Args... args) {
        interrupts::DriverWait wait;
        return entry(args...);
    }

    const Options &options_;
    kxhost_driver *driver_ = nullptr;
    CLIDbmsFunctions *fn_ = nullptr;
    bool contexts_allocated_ = false;
    bool connected_ = false;
    Record<CLIEnvironment> env_;
    Record<CLIConnection> conn_;
};

// Prints a message of kxsql itself on standard error ("kxsql: ...").
void print_problem(const std::string &message);

}  // namespace kxsql
