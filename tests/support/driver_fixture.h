// Test support: the driver variants loaded the way the host loads them,
// zero-filled host records, temporary databases, and the runtime journal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx_cli.h"
#include "kx_host.h"
#include "password_encoder.h"
#include "sqlrt_test.h"

namespace kxtest {

struct Variant {
    const char *name;
    const char *path;
    bool contexts;  // built with runtime contexts
};
const std::vector<Variant> &variants();
const Variant &context_variant();  // liboradrv.so.8.thread
const Variant &plain_variant();    // liboradrv.so.7

// gtest parameter names, and how gtest prints a variant.
std::string variant_name(const testing::TestParamInfo<Variant> &info);
inline void PrintTo(const Variant &variant, std::ostream *out) { *out << variant.name; }

// One loaded driver variant.
class Driver {
public:
    explicit Driver(const Variant &variant);
    ~Driver();
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    CLIDbmsFunctions &fn() const { return *table_; }
    void *symbol(const char *name) const;
    // The value of holctxN (N = 0..15, 99); nullptr in the build without contexts.
    void *context_handle(int ctxno) const;
    const Variant &variant() const { return variant_; }

private:
    Variant variant_;
    kxhost_driver *driver_ = nullptr;
    CLIDbmsFunctions *table_ = nullptr;
};

// A folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Host records, zero-filled like the host allocates them.
template <typename T>
struct Freer {
    void operator()(T *p) const { std::free(p); }
};
template <typename T>
using Record = std::unique_ptr<T, Freer<T>>;
template <typename T>
Record<T> zeroed() {
    return Record<T>(static_cast<T *>(std::calloc(1, sizeof(T))));
}

// A connection record as the host fills it before ORASetConnectionInfo.
Record<CLIConnection> connection(CLIEnvironment *env, int32_t ctxno, const std::string &dbname,
                                 const std::string &connstr, int16_t connmode = 0);
Record<CLIStatement> statement(CLIConnection *conn, uint16_t slot, const std::string &sql, int32_t isquery = 0);

// Environment variables set for one test and restored afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);  // value nullptr: unset
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A connection's routing fields (ctxno, usedefault) for one scope.
class ScopedRouting {
public:
    ScopedRouting(CLIConnection &conn, int32_t ctxno, int16_t usedefault)
        : conn_(conn), ctxno_(conn.ctxno), usedefault_(conn.usedefault) {
        conn.ctxno = ctxno;
        conn.usedefault = usedefault;
    }
    ~ScopedRouting() {
        conn_.ctxno = ctxno_;
        conn_.usedefault = usedefault_;
    }
    ScopedRouting(const ScopedRouting &) = delete;
    ScopedRouting &operator=(const ScopedRouting &) = delete;

private:
    CLIConnection &conn_;
    int32_t ctxno_;
    int16_t usedefault_;
};

// The runtime's journal since the last clear.
std::vector<sqlrt_journal_entry> journal();
// Journal entries of one statement kind.
std::vector<sqlrt_journal_entry> journal_of(int32_t kind);
std::string at_name(const sqlrt_journal_entry &entry);

// Row `row` of a column: lenbuf[row] bytes from the row's slot of databuf,
// trailing blanks removed (numbers and dates arrive blank-padded); nullopt
// for CLI_NULL_DATA.
std::optional<std::string> value_at(const CLIVarInfo &column, int32_t row);

// The host's view after a failure: ORASetErrorInfo, then the block.
struct Report {
    std::string sqlstate;
    int32_t nativeerr;
    std::string message;
};
Report report(const Driver &driver, CLIErrorInfo &info);

// A driver with its runtime contexts allocated, freed at the end.
class Session {
public:
    explicit Session(const Variant &variant = context_variant());
    ~Session();
    Driver &driver() { return driver_; }
    CLIDbmsFunctions &fn() { return driver_.fn(); }
    CLIEnvironment *env() { return env_.get(); }

    // A named connection (context ctxno, name dbname) to a database file.
    Record<CLIConnection> open_named(int32_t ctxno, const std::string &dbname, const std::string &file);
    // The default connection to `file` (through SQLRT_DEFAULT_DB).
    Record<CLIConnection> open_default(const std::string &file);

    // Runs statement text directly; ASSERTs success.  Returns the row count.
    int32_t exec(CLIConnection *conn, const std::string &sql, uint16_t slot = 0);
    // Runs a query with driver-made buffers; rows of optional texts (nullopt = NULL).
    using Rows = std::vector<std::vector<std::optional<std::string>>>;
    Rows query(CLIConnection *conn, const std::string &sql, int32_t arraysize = 0, uint16_t slot = 0);

private:
    Driver driver_;
    Record<CLIEnvironment> env_;
};

}  // namespace kxtest

namespace kxtest {

// Runs SQL on a database file straight through SQLite (fixtures and checks
// that must not depend on the driver).  ADD_FAILUREs on error.
void seed_database(const std::string &file, const std::string &sql);
// First column of every row of a query, NULL as "<null>".
std::vector<std::string> sqlite_column(const std::string &file, const std::string &sql);

}  // namespace kxtest
