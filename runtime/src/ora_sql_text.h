// Reading Oracle statement text: bind positions, statement classes, and the
// rewrite into the engine's dialect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ora_error.h"

namespace sqlrt {

enum class StatementClass {
    Query,         // SELECT, WITH
    Dml,           // INSERT, UPDATE, DELETE, MERGE
    Ddl,           // CREATE, DROP, ALTER (but ALTER SESSION), TRUNCATE, RENAME, COMMENT, GRANT, REVOKE
    AlterSession,  // ALTER SESSION SET ...
    Commit,        // COMMIT [WORK]
    Rollback,      // ROLLBACK [WORK]
    Other
};

struct TranslatedSql {
    std::string sql;              // the engine's text: every placeholder a '?'
    int bind_count = 0;           // placeholders, each occurrence its own position
    StatementClass cls = StatementClass::Other;
    std::string session_date_format;  // ALTER SESSION SET NLS_DATE_FORMAT = '<this>'
    bool alters_session_date_format = false;
    std::string ddl_table;        // CREATE TABLE / ALTER TABLE: the table's name as the engine knows it
};

// Rewrites Oracle text for the engine: placeholders (:1, :name) become '?',
// SYSDATE becomes a call, TRUNCATE TABLE t becomes DELETE FROM t, and
// the statement is classified.  Literals, "quoted identifiers" and comments
// are never changed.  Returns an error for text that cannot be read (for
// instance an unterminated literal: ORA-01756).
OraError translate_sql(std::string_view oracle_text, TranslatedSql *out);

}  // namespace sqlrt
