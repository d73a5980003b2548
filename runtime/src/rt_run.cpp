#include "rt_run.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "ora_date.h"
#include "rt_statements.h"
#include "rt_transaction.h"

namespace sqlrt {
namespace {

bool carried_out_by_runtime(StatementClass cls) {
    return cls == StatementClass::AlterSession || cls == StatementClass::Commit || cls == StatementClass::Rollback;
}

OraError check_tail(std::string_view tail) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(tail.begin(), tail.end(), blank);
    if (first == tail.end()) return {};
    if (*first == ';' && std::all_of(first + 1, tail.end(), blank)) return ora_error(-911);
    return ora_error(-933);
}

OraError alter_session(Session &session, const PreparedStatement &prepared) {
    if (!prepared.alters_date_format) return {};  // other settings are accepted as they are
    std::optional<DateFormat> format = DateFormat::parse(prepared.date_format);
    if (!format) return ora_error(-1821, prepared.date_format);
    session.settings.date_format = std::move(*format);
    return {};
}

// One row of binds through the statement.  A query steps once; anything
// else runs to its end.
Outcome step_rows(sqlite3_stmt *stmt, const SQLDA *binds, int positions, int32_t iters, BindCopy copy,
                  bool count_changes, bool query) {
    sqlite3 *db = sqlite3_db_handle(stmt);
    int64_t rows = 0;
    OraError error;
    for (int32_t row = 0; row < iters && !error; ++row) {
        error = bind_row(stmt, binds, positions, row, copy);
        if (error) break;
        int rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW && !query) rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            error = map_statement_error(stmt, rc);
        else if (count_changes)
            rows += sqlite3_changes64(db);
        sqlite3_reset(stmt);
    }
    // No pointer into the caller's areas outlives the call.
    if (copy == BindCopy::None && positions > 0) sqlite3_clear_bindings(stmt);
    const auto count = static_cast<int32_t>(std::min<int64_t>(rows, std::numeric_limits<int32_t>::max()));
    return error ? failure(std::move(error), count) : success(count);
}

}  // namespace

OraError compile_statement(Session &session, std::string_view oracle_text, Lifetime lifetime, PreparedStatement *out) {
    TranslatedSql translated;
    if (OraError error = translate_sql(oracle_text, &translated)) return error;
    out->cls = translated.cls;
    out->ddl_table = std::move(translated.ddl_table);
    out->alters_date_format = translated.alters_session_date_format;
    out->date_format = std::move(translated.session_date_format);
    if (carried_out_by_runtime(out->cls)) return {};

    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const std::string &sql = translated.sql;
    const unsigned flags = lifetime == Lifetime::Kept ? SQLITE_PREPARE_PERSISTENT : 0;
    const int rc = sqlite3_prepare_v3(session.db(), sql.data(), static_cast<int>(sql.size()), flags, &raw, &tail);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK) return map_sqlite_error(session.db(), rc);
    if (!stmt) return ora_error(-900, "no statement in the text");
    if (OraError error = check_tail(std::string_view(tail, static_cast<size_t>(sql.data() + sql.size() - tail))))
        return error;
    out->is_query = out->cls == StatementClass::Query ||
                    (out->cls == StatementClass::Other && sqlite3_column_count(raw) > 0);
    out->stmt = std::move(stmt);
    return {};
}

Outcome run_statement(Session &session, PreparedStatement &prepared, const SQLDA *binds, int32_t iters,
                      BindCopy copy) {
    if (prepared.open) prepared.close_cursor();
    switch (prepared.cls) {
    case StatementClass::AlterSession:
        if (OraError error = alter_session(session, prepared)) return failure(std::move(error));
        return success();
    case StatementClass::Commit:
        return run_commit(session);
    case StatementClass::Rollback:
        return run_rollback(session);
    default:
        break;
    }
    sqlite3_stmt *stmt = prepared.stmt.get();
    const int positions = sqlite3_bind_parameter_count(stmt);
    if (OraError error = check_bind_entries(binds, positions)) return failure(std::move(error));
    if (OraError error = renew_read_view(session)) return failure(std::move(error));

    if (prepared.cls == StatementClass::Ddl) {
        if (OraError error = commit_work(session)) return failure(std::move(error));
        if (prepared.ddl_table.empty()) return step_rows(stmt, binds, positions, 1, copy, false, false);
        // The rule triggers name the table's columns: they come off while the
        // table changes (SQLite refuses to drop a column a trigger names) and
        // go back on for whatever the table is afterwards.
        if (OraError error = remove_column_rules(session.db(), prepared.ddl_table)) return failure(std::move(error));
        Outcome outcome = step_rows(stmt, binds, positions, 1, copy, false, false);
        OraError reinstalled = install_column_rules(session.db(), prepared.ddl_table);
        if (outcome.sqlcode != 0) return outcome;  // a table that does not exist has no rules to restore
        if (reinstalled) return failure(std::move(reinstalled));
        return success();
    }
    const bool dml = prepared.cls == StatementClass::Dml;
    if (dml)
        if (OraError error = begin_work(session)) return failure(std::move(error));
    return step_rows(stmt, binds, positions, iters, copy, dml, prepared.is_query);
}

}  // namespace sqlrt
