// One connection of a runtime context: its engine connection, settings,
// and the statements prepared on it with their cursors.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "ora_functions.h"
#include "ora_sql_text.h"

namespace sqlrt {

struct StmtFinalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A statement prepared under one identity, with its cursor.
struct PreparedStatement {
    // NULL for the classes the runtime carries out itself (ALTER SESSION,
    // COMMIT, ROLLBACK), which the engine cannot parse.
    StmtHandle stmt;
    StatementClass cls = StatementClass::Other;
    bool is_query = false;           // produces rows: OPEN keeps them for FETCH
    std::string ddl_table;           // CREATE/ALTER TABLE: whose column rules to renew
    bool alters_date_format = false;
    std::string date_format;

    // The cursor.  A query cursor steps once at OPEN and keeps that row
    // pending, so OPEN reports the first step's errors.
    bool open = false;
    bool row_pending = false;  // stepped, not yet delivered
    bool on_row = false;       // the engine's current row is readable (DESCRIBE uses it)
    bool exhausted = false;    // the engine reported the end of the rows
    int32_t rows_fetched = 0;  // since OPEN

    void close_cursor();
};

class Session {
public:
    // Takes ownership of db.
    explicit Session(sqlite3 *db) : db_(db) {}
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    sqlite3 *db() const { return db_; }
    // The functions registered on db() read these; their address is stable.
    SessionSettings settings;
    std::unordered_map<int32_t, PreparedStatement> statements;  // by stmtid

    PreparedStatement *statement(int32_t stmtid) {
        auto it = statements.find(stmtid);
        return it == statements.end() ? nullptr : &it->second;
    }

private:
    sqlite3 *db_;
};

}  // namespace sqlrt
