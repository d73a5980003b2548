// Test support for fetching: the numbered table the fetch tests read, and the
// column values as the host reads them from an entry's buffers.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace kxtest {

// t(id NUMBER(5) NOT NULL, name VARCHAR2(10), note VARCHAR2(30)) with rows
// id 1..count, name "name<id>", note "note-<id>" or NULL for every fifth id.
inline std::string numbered_rows(int count) {
    std::string sql = "CREATE TABLE t (id NUMBER(5) NOT NULL, name VARCHAR2(10), note VARCHAR2(30));";
    for (int id = 1; id <= count; ++id) {
        const std::string note = id % 5 == 0 ? "NULL" : "'note-" + std::to_string(id) + "'";
        sql += "INSERT INTO t VALUES (" + std::to_string(id) + ", 'name" + std::to_string(id) + "', " + note + ");";
    }
    return sql;
}
inline void seed_numbered_rows(const std::string &file, int count) { seed_database(file, numbered_rows(count)); }

inline std::string numbered_name(int id) { return "name" + std::to_string(id); }
inline std::optional<std::string> numbered_note(int id) {
    if (id % 5 == 0) return std::nullopt;
    return "note-" + std::to_string(id);
}

// Prepares and executes `sql` on a zero-filled statement record; ASSERTs success.
inline Record<CLIStatement> open_query(CLIDbmsFunctions &fn, CLIConnection *conn, const std::string &sql,
                                       int32_t arraysize = 0, uint16_t slot = 0) {
    auto stmt = statement(conn, slot, sql, 1);
    stmt->arraysize = arraysize;
    const int32_t rc = fn.ExecDirect(stmt.get());
    EXPECT_EQ(rc, CLI_SUCCESS) << sql << ": " << stmt->errinfo.message;
    return stmt;
}

// A host integer parameter at `value`.
inline void bind_integer(CLIVarInfo &entry, int32_t *value) {
    entry.databuf = value;
    entry.lenbuf = nullptr;
    entry.ctype = 4;
    entry.sqltype = 4;
    entry.buflen = sizeof(int32_t);
}

// Prepares `sql`, binds one integer per marker from `values` (which must
// outlive the statement's executions) and executes; ASSERTs success.
inline Record<CLIStatement> open_query(CLIDbmsFunctions &fn, CLIConnection *conn, const std::string &sql,
                                       std::vector<int32_t> &values, int32_t arraysize = 0, uint16_t slot = 0) {
    auto stmt = statement(conn, slot, sql, 1);
    stmt->arraysize = arraysize;
    EXPECT_EQ(fn.Prepare(stmt.get()), CLI_SUCCESS) << sql << ": " << stmt->errinfo.message;
    EXPECT_EQ(stmt->parmcnt, static_cast<int32_t>(values.size())) << sql;
    for (size_t i = 0; i < values.size() && i < static_cast<size_t>(stmt->parmcnt); ++i)
        bind_integer(stmt->parmtbl[i], &values[i]);
    EXPECT_EQ(fn.Execute(stmt.get()), CLI_SUCCESS) << sql << ": " << stmt->errinfo.message;
    return stmt;
}

// Whether the message of an error block names `what`.
inline bool names(const CLIErrorInfo &info, const char *what) { return std::strstr(info.message, what) != nullptr; }

}  // namespace kxtest
