// A value in the affinity of a ruled column, and the SQL functions sqlrt_fit
// and sqlrt_needs_fit.
#include "ora_column_rules.h"

#include <sqlite3.h>

#include <charconv>
#include <new>
#include <string>

#include "ora_sqlite_util.h"

namespace sqlrt {
namespace {

const SessionSettings &session(sqlite3_context *ctx) {
    return *static_cast<const SessionSettings *>(sqlite3_user_data(ctx));
}

void bad_rule(sqlite3_context *ctx) { result_ora_error(ctx, -902); }

void result_fitted(sqlite3_context *ctx, const FitResult &f, sqlite3_value *original) {
    if (!f.changed) return sqlite3_result_value(ctx, original);
    const EngineValue &v = f.value;
    switch (v.type) {
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, v.integer);
    case SQLITE_FLOAT: return sqlite3_result_double(ctx, v.real);
    case SQLITE_TEXT: return sqlite3_result_text64(ctx, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    case SQLITE_BLOB: return sqlite3_result_blob64(ctx, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
    default: return sqlite3_result_null(ctx);
    }
}

// Nothing may be thrown through the engine.
template <typename Body>
void guarded(sqlite3_context *ctx, Body body) {
    try {
        body();
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (...) {
        result_ora_error(ctx, -600);
    }
}

// sqlrt_fit(rule, value)
void fit_function(sqlite3_context *ctx, int, sqlite3_value **argv) {
    guarded(ctx, [&] {
        size_t at = 0;
        ColumnRule rule;
        const std::string_view text = value_text(argv[0]);
        if (!read_rule(text, &at, &rule) || at != text.size()) return bad_rule(ctx);
        std::string storage;
        const FitResult f = fit_value(rule, column_value(rule, argv[1]), session(ctx), &storage);
        if (f.error) return result_ora_error(ctx, f.error);
        result_fitted(ctx, f, argv[1]);
    });
}

// sqlrt_needs_fit(rules, v1, v2, ...)
void needs_fit_function(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    guarded(ctx, [&] {
        const std::string_view rules = value_text(argv[0]);
        size_t at = 0;
        int changes = 0;
        std::string storage;
        for (int i = 1; i < argc; ++i) {
            ColumnRule rule;
            if (!read_rule(rules, &at, &rule)) return bad_rule(ctx);
            const FitResult f = fit_value(rule, column_value(rule, argv[i]), session(ctx), &storage);
            if (f.error) return result_ora_error(ctx, f.error);
            changes |= f.changed;
        }
        sqlite3_result_int(ctx, changes);
    });
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class NumericText { No, Integer, Other };

// How the engine's numeric affinity reads text: not a number (it stays
// text), an integer within int64 (exactly that integer), or another number
// (a real the engine itself must convert).
NumericText numeric_text(std::string_view s, int64_t *value) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && is_space(s[i])) ++i;
    const size_t sign_at = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits_at = i;
    while (i < n && is_digit(s[i])) ++i;
    const size_t digits_end = i;
    bool integral = true;
    size_t mantissa_digits = digits_end - digits_at;
    if (i < n && s[i] == '.') {
        integral = false;
        ++i;
        const size_t fraction_at = i;
        while (i < n && is_digit(s[i])) ++i;
        mantissa_digits += i - fraction_at;
    }
    if (mantissa_digits == 0) return NumericText::No;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        integral = false;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t exponent_at = i;
        while (i < n && is_digit(s[i])) ++i;
        if (i == exponent_at) return NumericText::No;
    }
    while (i < n && is_space(s[i])) ++i;
    if (i != n) return NumericText::No;
    if (!integral) return NumericText::Other;
    uint64_t magnitude = 0;
    const auto res = std::from_chars(s.data() + digits_at, s.data() + digits_end, magnitude);
    const bool negative = s[sign_at] == '-';
    if (res.ec != std::errc() || magnitude > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1))
        return NumericText::Other;
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return NumericText::Integer;
}

}  // namespace

bool take_bound_affinity(const ColumnRule &rule, EngineValue *v, std::string *text) {
    int64_t integer = 0;
    if (rule.text_affinity()) {
        if (v->type == SQLITE_FLOAT) return false;
        if (v->type == SQLITE_INTEGER) {
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, v->integer);
            text->assign(buf, res.ptr);
            *v = EngineValue{SQLITE_TEXT, 0, 0, *text};
        }
    } else if (v->type == SQLITE_TEXT) {
        switch (numeric_text(v->bytes, &integer)) {
        case NumericText::No: break;
        case NumericText::Integer: *v = EngineValue{SQLITE_INTEGER, integer, 0, {}}; break;
        case NumericText::Other: return false;
        }
    } else if (v->type == SQLITE_FLOAT && real_as_integer(v->real, &integer)) {
        *v = EngineValue{SQLITE_INTEGER, integer, 0, {}};
    }
    return true;
}

bool real_as_integer(double r, int64_t *out) {
    if (!(r > -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    const auto i = static_cast<int64_t>(r);
    if (static_cast<double>(i) != r) return false;
    *out = i;
    return true;
}

EngineValue column_value(const ColumnRule &rule, sqlite3_value *v) {
    int type = sqlite3_value_type(v);
    if (rule.text_affinity()) {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) type = SQLITE_TEXT;
    } else if (type == SQLITE_TEXT) {
        type = sqlite3_value_numeric_type(v);
    }
    EngineValue e;
    e.type = type;
    switch (type) {
    case SQLITE_INTEGER: e.integer = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT:
        e.real = sqlite3_value_double(v);
        if (real_as_integer(e.real, &e.integer)) e.type = SQLITE_INTEGER;
        break;
    case SQLITE_TEXT: e.bytes = value_text(v); break;
    case SQLITE_BLOB:
        e.bytes = std::string_view(static_cast<const char *>(sqlite3_value_blob(v)),
                                   static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    default: break;
    }
    return e;
}

OraError register_column_rule_functions(sqlite3 *db, const SessionSettings *settings) {
    auto *user = const_cast<SessionSettings *>(settings);
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "sqlrt_fit", 2, flags, user, fit_function, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "sqlrt_needs_fit", -1, flags, user, needs_fit_function, nullptr, nullptr,
                                        nullptr);
    return rc == SQLITE_OK ? OraError{} : map_sqlite_error(db, rc);
}

}  // namespace sqlrt
