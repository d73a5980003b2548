// The bind path of the column rules: a value bound for a ruled column is
// fitted here and its stored form bound, byte for byte what the engine
// would store after the column's affinity and the rule.
#include "ora_column_rules.h"
#include "rt_column_rules.h"

namespace sqlrt {
namespace {

// sqlrt_fit run by the engine on the value, and its result bound.
OraError bind_through_engine(Session &session, const std::string &rule, sqlite3_stmt *stmt, int position,
                             const EngineValue &v) {
    OraError error;
    sqlite3_stmt *fit = session.exact_fit_statement(&error);
    if (!fit) return error;
    sqlite3_bind_text(fit, 1, rule.data(), static_cast<int>(rule.size()), SQLITE_STATIC);
    int rc = bind_value(fit, 2, v, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(fit);
    if (rc == SQLITE_ROW) {
        rc = sqlite3_bind_value(stmt, position, sqlite3_column_value(fit, 0));
        if (rc != SQLITE_OK) error = map_sqlite_error(session.db(), rc);
    } else {
        error = map_statement_error(fit, rc);
    }
    sqlite3_reset(fit);
    sqlite3_clear_bindings(fit);
    return error;
}

}  // namespace

OraError bind_fitted(Session &session, BindRules &rules, sqlite3_stmt *stmt, int position, const EngineValue &v,
                     sqlite3_destructor_type lifetime) {
    const auto i = static_cast<size_t>(position - 1);
    const ColumnRule &rule = *rules.rules[i];
    EngineValue held = v;
    if (!take_bound_affinity(rule, &held, &rules.converted[i]))
        return bind_through_engine(session, rules.texts[i], stmt, position, v);
    const FitResult f = fit_value(rule, held, session.settings, &rules.fitted[i]);
    if (f.error) return ora_error(f.error);
    const EngineValue &stored = f.changed ? f.value : held;
    // The caller's bytes keep the caller's lifetime; ours live until the next row.
    const bool callers = stored.bytes.data() == v.bytes.data() && !stored.bytes.empty();
    const int rc = bind_value(stmt, position, stored, callers ? lifetime : SQLITE_STATIC);
    return rc == SQLITE_OK ? OraError{} : map_sqlite_error(session.db(), rc);
}

}  // namespace sqlrt
