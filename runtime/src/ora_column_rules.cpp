// Oracle's column rules, kept by triggers on the tables that need them.
//
// A table with rule columns gets two triggers, AFTER INSERT and AFTER UPDATE
// OF those columns.  Their WHEN clause is one call, sqlrt_needs_fit, which
// fits every rule column of the new row: a value Oracle refuses fails the
// statement there, and a row whose values all fit as they are costs nothing
// more.  Only a row with something to change (CHAR padding, a date written
// as text, '' for NULL, a rounded number) is rewritten with sqlrt_fit.  A
// fitted value fits unchanged, so the rewrite, which fires the UPDATE
// trigger once more when recursive triggers are on, ends there.  An error
// aborts the statement only, as Oracle's do.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ora_column_rules.h"
#include "ora_number.h"
#include "ora_sqlite_util.h"
#include "ora_types.h"

namespace sqlrt {
namespace {

struct Rule {
    char kind = 0;  // T, C, N, D, R as in the rule text
    int a = 0, b = 0;
};

int read_int(std::string_view s, size_t *at) {
    const bool negative = *at < s.size() && s[*at] == '-';
    if (negative) ++*at;
    int v = 0;
    while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9') v = v * 10 + (s[(*at)++] - '0');
    return negative ? -v : v;
}

// Reads the rule at *at and moves past it and its ';'.  The rules are read
// afresh on every call: SQLite drops a function's cached data whenever a
// trigger program ends, and reading a few characters costs less than
// allocating.
bool next_rule(std::string_view text, size_t *at, Rule *r) {
    if (*at >= text.size()) return false;
    r->kind = text[(*at)++];
    switch (r->kind) {
    case 'T': case 'C': case 'R': r->a = read_int(text, at); break;
    case 'N':
        r->a = read_int(text, at);
        if (*at >= text.size() || text[(*at)++] != ',') return false;
        r->b = read_int(text, at);
        break;
    case 'D': break;
    default: return false;
    }
    if (*at < text.size() && text[(*at)++] != ';') return false;
    return true;
}

void malformed_rule(sqlite3_context *ctx) { sqlite3_result_error(ctx, "sqlrt: malformed column rule", -1); }

// What a column stores for a value: the value itself, another value, or an error.
struct Fitted {
    int32_t error = 0;
    bool changed = false;
    int type = SQLITE_NULL;  // of the new value
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob

    void set_null() {
        changed = true;
        type = SQLITE_NULL;
    }
    void set_text(std::string_view s) {
        changed = true;
        type = SQLITE_TEXT;
        bytes.assign(s);
    }
};

void fit_text(const Rule &rule, sqlite3_value *v, const SessionSettings &session, Fitted *f) {
    const auto limit = static_cast<size_t>(rule.a);
    const bool pad = rule.kind == 'C';
    char buf[64];
    OraDate d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: f->set_text(std::string_view(buf, number_text(v, buf, sizeof buf))); break;
    case SQLITE_BLOB:
        // As Oracle converts them: a DATE in the session format, other bytes as hex.
        if (value_date(v, &d)) {
            f->set_text(session.date_format.format(d));
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto *bytes = static_cast<const unsigned char *>(sqlite3_value_blob(v));
            std::string hex;
            for (int i = 0; i < sqlite3_value_bytes(v); ++i) {
                hex += kHex[bytes[i] >> 4];
                hex += kHex[bytes[i] & 15];
            }
            f->set_text(hex);
        }
        break;
    default: break;
    }
    const std::string_view text = f->changed ? std::string_view(f->bytes) : value_text(v);
    if (text.empty()) return f->set_null();
    if (text.size() > limit) {
        f->error = -1401;
        return;
    }
    if (pad && text.size() < limit) {
        if (!f->changed) f->set_text(text);
        f->bytes.resize(limit, ' ');
    }
}

void set_number(Fitted *f, double r) {
    // Whole numbers are stored as integers: they read back without a point.
    constexpr double kExact = 9007199254740992.0;  // 2^53
    f->changed = true;
    if (std::fabs(r) < kExact && r == std::trunc(r)) {
        f->type = SQLITE_INTEGER;
        f->integer = static_cast<int64_t>(r);
    } else {
        f->type = SQLITE_FLOAT;
        f->real = r;
    }
}

void fit_number_value(const Rule &rule, sqlite3_value *v, Fitted *f) {
    ParsedNumber n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
        n.is_integer = true;
        n.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT: n.real = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        if (sqlite3_value_bytes(v) == 0) return f->set_null();
        if (!parse_number(value_text(v), &n)) {
            f->error = -1722;
            return;
        }
        f->changed = true;  // stored as a number from now on
        break;
    default: f->error = -932; return;
    }
    if (n.is_integer) {
        int64_t stored = 0;
        if ((f->error = fit_integer(n.integer, rule.a, rule.b, &stored))) return;
        if (f->changed || stored != n.integer) {
            f->changed = true;
            f->type = SQLITE_INTEGER;
            f->integer = stored;
        }
        return;
    }
    double stored = 0;
    if ((f->error = fit_number(n.real, rule.a, rule.b, &stored))) return;
    if (f->changed || stored != n.real || stored == std::trunc(stored)) set_number(f, stored);
}

void fit_date(sqlite3_value *v, const SessionSettings &session, Fitted *f) {
    OraDate d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_BLOB:
        if (!value_date(v, &d)) f->error = -932;
        return;
    case SQLITE_TEXT:
        if (sqlite3_value_bytes(v) == 0) return f->set_null();
        break;
    default: break;
    }
    if ((f->error = read_date_value(v, session.date_format, &d))) return;
    unsigned char blob[kDateBlobSize];
    date_to_blob(d, blob);
    f->changed = true;
    f->type = SQLITE_BLOB;
    f->bytes.assign(reinterpret_cast<const char *>(blob), kDateBlobSize);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RAW(n): bytes as they are; text is read as hex digits, an odd count as if led by a zero.
void fit_raw(const Rule &rule, sqlite3_value *v, Fitted *f) {
    const auto limit = static_cast<size_t>(rule.a);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return;
    if (sqlite3_value_bytes(v) == 0) return f->set_null();
    if (type == SQLITE_BLOB) {
        if (static_cast<size_t>(sqlite3_value_bytes(v)) > limit) f->error = -1401;
        return;
    }
    char buf[64];
    const std::string_view hex =
        type == SQLITE_TEXT ? value_text(v) : std::string_view(buf, number_text(v, buf, sizeof buf));
    std::string bytes((hex.size() + 1) / 2, '\0');
    for (size_t i = 0; i < hex.size(); ++i) {
        const int digit = hex_digit(hex[i]);
        if (digit < 0) {
            f->error = -1465;
            return;
        }
        const size_t at = (i + hex.size() % 2) / 2;
        bytes[at] = static_cast<char>(bytes[at] * 16 + digit);
    }
    if (bytes.size() > limit) {
        f->error = -1401;
        return;
    }
    f->changed = true;
    f->type = SQLITE_BLOB;
    f->bytes = std::move(bytes);
}

const SessionSettings &session(sqlite3_context *ctx) {
    return *static_cast<const SessionSettings *>(sqlite3_user_data(ctx));
}

Fitted fit(const Rule &rule, sqlite3_value *v, const SessionSettings &settings) {
    Fitted f;
    switch (rule.kind) {
    case 'T': case 'C': fit_text(rule, v, settings, &f); break;
    case 'N': fit_number_value(rule, v, &f); break;
    case 'D': fit_date(v, settings, &f); break;
    case 'R': fit_raw(rule, v, &f); break;
    default: break;
    }
    return f;
}

// sqlrt_fit(rule, value)
void fit_function(sqlite3_context *ctx, int, sqlite3_value **argv) {
    size_t at = 0;
    Rule rule;
    if (!next_rule(value_text(argv[0]), &at, &rule)) return malformed_rule(ctx);
    const Fitted f = fit(rule, argv[1], session(ctx));
    if (f.error) return result_ora_error(ctx, f.error);
    if (!f.changed) return sqlite3_result_value(ctx, argv[1]);
    switch (f.type) {
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, f.integer);
    case SQLITE_FLOAT: return sqlite3_result_double(ctx, f.real);
    case SQLITE_TEXT: return sqlite3_result_text64(ctx, f.bytes.data(), f.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    case SQLITE_BLOB: return sqlite3_result_blob64(ctx, f.bytes.data(), f.bytes.size(), SQLITE_TRANSIENT);
    default: return sqlite3_result_null(ctx);
    }
}

// sqlrt_needs_fit(rules, v1, v2, ...)
void needs_fit_function(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const std::string_view rules = value_text(argv[0]);
    size_t at = 0;
    int changes = 0;
    for (int i = 1; i < argc; ++i) {
        Rule rule;
        if (!next_rule(rules, &at, &rule)) return malformed_rule(ctx);
        const Fitted f = fit(rule, argv[i], session(ctx));
        if (f.error) return result_ora_error(ctx, f.error);
        changes |= f.changed;
    }
    sqlite3_result_int(ctx, changes);
}

std::string quote_identifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        r += c;
        if (c == '"') r += '"';
    }
    r += '"';
    return r;
}

// The rule of a declared type, or empty for a column without one.
std::string rule_of(const DeclaredType &t) {
    char buf[32];
    switch (t.oratype) {
    case 1: std::snprintf(buf, sizeof buf, "T%d", static_cast<int>(t.length)); break;
    case 96: std::snprintf(buf, sizeof buf, "C%d", static_cast<int>(t.length)); break;
    case 2: std::snprintf(buf, sizeof buf, "N%d,%d", t.precision, t.scale); break;
    case 12: std::snprintf(buf, sizeof buf, "D"); break;
    case 23: std::snprintf(buf, sizeof buf, "R%d", static_cast<int>(t.length)); break;
    default: return {};
    }
    return buf;
}

struct RuleColumn {
    std::string quoted_name;
    std::string rule;
};

OraError read_rule_columns(sqlite3 *db, std::string_view table, std::vector<RuleColumn> *out) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return map_sqlite_error(db, rc);
    sqlite3_bind_text64(stmt, 1, table.data(), table.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    bool any = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        any = true;
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
        DeclaredType t;
        if (!name || !type || !parse_declared_type(type, &t)) continue;
        if (std::string rule = rule_of(t); !rule.empty()) out->push_back({quote_identifier(name), std::move(rule)});
    }
    OraError err = rc == SQLITE_DONE ? OraError{} : map_sqlite_error(db, rc);
    sqlite3_finalize(stmt);
    if (!err && !any) err = ora_error(-942);
    return err;
}

OraError exec(sqlite3 *db, const std::string &sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? OraError{} : map_sqlite_error(db, rc);
}

// Drops the rule triggers on table, whatever table name they were made for.
OraError drop_rule_triggers(sqlite3 *db, std::string_view table) {
    static constexpr const char *kQuery =
        "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"
        " AND substr(name, 1, 12) = 'sqlrt_rules_'"
        " UNION ALL "
        "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"
        " AND substr(name, 1, 12) = 'sqlrt_rules_'";
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return map_sqlite_error(db, rc);
    sqlite3_bind_text64(stmt, 1, table.data(), table.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    std::vector<std::string> names;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    OraError err = rc == SQLITE_DONE ? OraError{} : map_sqlite_error(db, rc);
    sqlite3_finalize(stmt);
    for (size_t i = 0; !err && i < names.size(); ++i) err = exec(db, "DROP TRIGGER " + quote_identifier(names[i]));
    return err;
}

std::string sql_literal(const std::string &text) { return "'" + text + "'"; }  // rules hold no quotes

OraError create_rule_triggers(sqlite3 *db, std::string_view table, const std::vector<RuleColumn> &columns) {
    std::string rules, new_values, set, names;
    for (const RuleColumn &c : columns) {
        const bool first = names.empty();
        rules += (first ? "" : ";") + c.rule;
        new_values += ", NEW." + c.quoted_name;
        set += (first ? "" : ", ") + c.quoted_name + " = sqlrt_fit(" + sql_literal(c.rule) + ", " + c.quoted_name + ")";
        names += (first ? "" : ", ") + c.quoted_name;
    }
    const std::string quoted_table = quote_identifier(table);
    const std::string body = " FOR EACH ROW WHEN sqlrt_needs_fit(" + sql_literal(rules) + new_values +
                             ") BEGIN UPDATE " + quoted_table + " SET " + set + " WHERE rowid = NEW.rowid; END";
    const std::string name(table);
    if (OraError err = exec(db, "CREATE TRIGGER " + quote_identifier("sqlrt_rules_ins_" + name) + " AFTER INSERT ON " +
                                    quoted_table + body))
        return err;
    return exec(db, "CREATE TRIGGER " + quote_identifier("sqlrt_rules_upd_" + name) + " AFTER UPDATE OF " + names +
                        " ON " + quoted_table + body);
}

// Runs change inside a savepoint: all of it or nothing.
template <typename Change>
OraError atomically(sqlite3 *db, Change change) {
    if (OraError err = exec(db, "SAVEPOINT sqlrt_column_rules")) return err;
    OraError err = change();
    if (err) exec(db, "ROLLBACK TO sqlrt_column_rules");
    exec(db, "RELEASE sqlrt_column_rules");
    return err;
}

}  // namespace

OraError register_column_rule_functions(sqlite3 *db, const SessionSettings *settings) {
    auto *user = const_cast<SessionSettings *>(settings);
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "sqlrt_fit", 2, flags, user, fit_function, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "sqlrt_needs_fit", -1, flags, user, needs_fit_function, nullptr, nullptr,
                                        nullptr);
    return rc == SQLITE_OK ? OraError{} : map_sqlite_error(db, rc);
}

OraError install_column_rules(sqlite3 *db, std::string_view table) {
    std::vector<RuleColumn> columns;
    if (OraError err = read_rule_columns(db, table, &columns)) return err;
    return atomically(db, [&] {
        OraError err = drop_rule_triggers(db, table);
        if (!err && !columns.empty()) err = create_rule_triggers(db, table, columns);
        return err;
    });
}

OraError remove_column_rules(sqlite3 *db, std::string_view table) {
    return atomically(db, [&] { return drop_rule_triggers(db, table); });
}

}  // namespace sqlrt
