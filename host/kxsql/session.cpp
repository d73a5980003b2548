#include "session.h"

#include <cstdio>
#include <cstring>

#include "query_printer.h"
#include "statement_reader.h"

namespace kxsql {

namespace {

// The name kxsql gives a connection made with a connect string alone: the
// driver addresses such a connection AT its name.
constexpr const char *kImplicitConnectionName = "KXSQL";

template <typename T>
Record<T> zeroed_record() {
    return Record<T>(static_cast<T *>(std::calloc(1, sizeof(T))));
}

// Copies text into a fixed field with its NUL; false when it does not fit.
template <std::size_t N>
bool copy_field(char (&field)[N], const std::string &text) {
    if (text.size() >= N) return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

std::string trimmed_text(const char *text, std::size_t size) {
    std::string result(text, strnlen(text, size));
    result.erase(result.find_last_not_of(" \t\r\n") + 1);
    return result;
}

void print_count(int64_t rows, const char *what) {
    std::printf("%lld %s %s.\n", static_cast<long long>(rows), rows == 1 ? "row" : "rows", what);
}

}  // namespace

void print_problem(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "kxsql: %s\n", message.c_str());
}

Session::Session(const Options &options) : options_(options) {}

Session::~Session() {
    disconnect();
    kxhost_unload(driver_);
}

bool Session::load(const std::string &driver_path) {
    char reason[512];
    driver_ = kxhost_load(driver_path.c_str(), reason, sizeof reason);
    if (driver_ == nullptr) {
        print_problem(reason);
        return false;
    }
    fn_ = kxhost_functions(driver_);
    fn_->AllocContext();  // always succeeds
    contexts_allocated_ = true;
    return true;
}

bool Session::connect() {
    env_ = zeroed_record<CLIEnvironment>();
    conn_ = zeroed_record<CLIConnection>();
    if (!env_ || !conn_) {
        print_problem("out of memory");
        return false;
    }
    CLIConnection &conn = *conn_;
    conn.env = env_.get();

    // Connect string and/or name: named connection 0.  A name alone keeps
    // the named connection (connmode 2) on the default database; neither
    // gives the default connection.
    const bool named = !options_.connection_name.empty();
    const bool has_connstr = !options_.connect_string.empty();
    if (named || has_connstr) {
        conn.ctxno = 0;
        conn.connmode = named && !has_connstr ? 2 : 0;
        const std::string name = named ? options_.connection_name : kImplicitConnectionName;
        if (!copy_field(conn.dbname, name)) {
            print_problem("connection name longer than " + std::to_string(sizeof conn.dbname - 1) + " characters");
            return false;
        }
        if (!copy_field(conn.connstr, options_.connect_string)) {
            print_problem("connect string longer than " + std::to_string(sizeof conn.connstr - 1) + " characters");
            return false;
        }
    } else {
        conn.ctxno = CTXNO_DEFAULT;
        conn.connmode = 0;
    }

    if (fn_->SetConnectionInfo(&conn, options_.user.c_str(), CLI_NTS, options_.password.c_str(), CLI_NTS) !=
        CLI_SUCCESS) {
        report_failure(conn.errinfo);
        return false;
    }
    if (fn_->Connect(&conn) != CLI_SUCCESS) {
        report_failure(conn.errinfo);
        return false;
    }
    connected_ = true;
    // A connect that succeeds still reports a session date format that the
    // database refused; the record started empty, so any text is that report.
    if (conn.errinfo.message[0] != '\0') report_failure(conn.errinfo, "WARNING");
    return true;
}

bool Session::disconnect() {
    bool ok = true;
    if (connected_) {
        connected_ = false;
        if (fn_->Disconnect(conn_.get()) != CLI_SUCCESS) {
            report_failure(conn_->errinfo);
            ok = false;
        }
        // The driver marks the default connection taken and never clears it.
        if (conn_->usedefault == 1) {
            conn_->usedefault = 0;
            env_->defaultinuse = 0;
        }
    }
    if (contexts_allocated_) {
        contexts_allocated_ = false;
        fn_->FreeContext();
    }
    return ok;
}

bool Session::run(const std::string &statement) {
    switch (classify(statement)) {
    case StatementKind::Commit:
        if (!transact(TRANSACT_COMMIT)) return false;
        std::puts("Commit complete.");
        return true;
    case StatementKind::Rollback:
        if (!transact(TRANSACT_ROLLBACK)) return false;
        std::puts("Rollback complete.");
        return true;
    case StatementKind::Query:
        return run_query(statement);
    case StatementKind::Other:
        break;
    }
    if (!run_other(statement)) return false;
    return !options_.autocommit || transact(TRANSACT_COMMIT);
}

bool Session::transact(int16_t type) {
    if (fn_->Transact(conn_.get(), type) == CLI_SUCCESS) return true;
    report_failure(conn_->errinfo);
    return false;
}

Record<CLIStatement> Session::new_statement(const std::string &statement, bool query) {
    auto stmt = zeroed_record<CLIStatement>();
    if (!stmt) {
        print_problem("out of memory");
        return stmt;
    }
    if (!copy_field(stmt->sqltext, statement)) {
        print_problem("statement longer than " + std::to_string(sizeof stmt->sqltext - 1) + " characters");
        return nullptr;
    }
    // Statements run one after another, each dropped before the next: slot 0
    // serves them all.
    stmt->conn = conn_.get();
    stmt->stmtno = 0;
    stmt->isquery = query ? 1 : 0;
    stmt->arraysize = query ? options_.array_size : 0;
    return stmt;
}

bool Session::run_other(const std::string &statement) {
    auto stmt = new_statement(statement, false);
    if (!stmt) return false;
    bool ok = fn_->ExecDirect(stmt.get()) == CLI_SUCCESS;
    if (ok) print_count(stmt->errinfo.rowcount, "processed");
    else report_failure(stmt->errinfo);
    return release(*stmt) && ok;
}

bool Session::run_query(const std::string &statement) {
    auto stmt = new_statement(statement, true);
    if (!stmt) return false;
    int32_t fetched_counter = 0;
    stmt->rowsptr = &fetched_counter;
    stmt->rowsdone = 0;  // a new cursor
    if (fn_->ExecDirect(stmt.get()) != CLI_SUCCESS) {
        report_failure(stmt->errinfo);
        release(*stmt);
        return false;
    }

    // Columns keep databuf NULL, so the fetch makes buffers of its own.
    QueryPrinter printer(*stmt);
    const bool array_mode = stmt->arraysize != 0;
    bool ok = true;
    for (;;) {
        const int32_t before = stmt->rowsdone;
        const int32_t status = fn_->Fetch(stmt.get());
        // Rows of this call: in array mode also those that come with
        // CLI_NO_DATA or CLI_ERROR.
        const int32_t delivered = array_mode ? stmt->rowsdone - before : status == CLI_SUCCESS ? 1 : 0;
        if (delivered < 0 || delivered > (array_mode ? stmt->arraysize : 1)) {
            print_problem("the driver delivered " + std::to_string(delivered) + " rows in one fetch");
            ok = false;
            break;
        }
        if (array_mode && fetched_counter != stmt->rowsdone) {
            print_problem("the driver's row counter (" + std::to_string(fetched_counter) + ") differs from rowsdone (" +
                          std::to_string(stmt->rowsdone) + ")");
            ok = false;
            break;
        }
        printer.take_rows(*stmt, delivered);
        if (status == CLI_NO_DATA) break;
        if (status == CLI_ERROR) {
            printer.print_rows(stdout);
            report_failure(stmt->errinfo);
            ok = false;
            break;
        }
        if (status != CLI_SUCCESS) {
            printer.print_rows(stdout);
            print_problem("unexpected status " + std::to_string(status) + " from the fetch");
            ok = false;
            break;
        }
        if (array_mode && delivered == 0) {
            print_problem("the fetch reported success without rows");
            ok = false;
            break;
        }
    }
    if (ok) printer.print(stdout);
    return release(*stmt) && ok;
}

bool Session::release(CLIStatement &stmt) {
    if (fn_->FreeStmt(&stmt, FREE_DROP) == CLI_SUCCESS) return true;
    report_failure(stmt.errinfo);
    return false;
}

void Session::report_failure(CLIErrorInfo &info, const char *label) {
    fn_->SetErrorInfo(&info);
    std::fflush(stdout);
    const std::string sqlstate = trimmed_text(info.sqlstate, sizeof info.sqlstate);
    const std::string message = trimmed_text(info.message, sizeof info.message);
    if (info.nativeerr != 0) {
        const long long number = info.nativeerr;
        std::fprintf(stderr, "%s [%s] ORA-%05lld (%lld): %s\n", label, sqlstate.c_str(), number < 0 ? -number : number,
                     number, message.c_str());
    } else {
        std::fprintf(stderr, "%s [%s]: %s\n", label, sqlstate.c_str(), message.c_str());
    }
}

}  // namespace kxsql
