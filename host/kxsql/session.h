// One kxsql session: a loaded driver variant, its runtime contexts, one
// connection, and the statements run on it one after another.  Every
// failure is printed on standard error as the host sees it after
// ORASetErrorInfo: SQLSTATE, Oracle error number and message.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "kx_host.h"
#include "options.h"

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
    explicit Session(const Options &options);
    ~Session();  // disconnects and releases whatever is still open
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Loads the driver and allocates its runtime contexts.
    bool load(const std::string &driver_path);
    // Stores the connection information and connects.
    bool connect();
    // Runs one statement (COMMIT and ROLLBACK through the transaction entry point).
    bool run(const std::string &statement);
    // Ends the connection (the driver commits), then frees the runtime contexts.
    bool disconnect();

private:
    bool run_query(const std::string &statement);
    bool run_other(const std::string &statement);
    bool transact(int16_t type);
    bool release(CLIStatement &stmt);
    Record<CLIStatement> new_statement(const std::string &statement, bool query);
    void report_failure(CLIErrorInfo &info, const char *label = "ERROR");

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
