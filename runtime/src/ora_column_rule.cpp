// Declared types to rules, rule texts, and fitting a value to a rule.
#include "ora_column_rule.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "ora_number.h"

namespace sqlrt {
namespace {

constexpr int kMaxLength = 32767;
constexpr int kMaxPrecision = 1000;
constexpr int kBareScale = -127;  // NUMBER, FLOAT: no rounding

bool valid(const ColumnRule &r) {
    switch (r.kind) {
    case ColumnRule::Kind::Varchar2:
    case ColumnRule::Kind::Char:
    case ColumnRule::Kind::Raw: return r.length >= 0 && r.length <= kMaxLength;
    case ColumnRule::Kind::Number:
        return r.precision >= 0 && r.precision <= kMaxPrecision && r.scale >= kBareScale && r.scale <= 127;
    case ColumnRule::Kind::Date: return true;
    }
    return false;
}

// A decimal integer of at most a million; false for anything else.
bool read_int(std::string_view s, size_t *at, int *out) {
    const bool negative = *at < s.size() && s[*at] == '-';
    if (negative) ++*at;
    const size_t start = *at;
    long v = 0;
    while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9') {
        v = v * 10 + (s[(*at)++] - '0');
        if (v > 1000000) return false;
    }
    if (*at == start) return false;
    *out = static_cast<int>(negative ? -v : v);
    return true;
}

void set_text(FitResult *f, std::string *storage, std::string_view s) {
    if (s.data() != storage->data()) storage->assign(s);
    f->changed = true;
    f->value = EngineValue{SQLITE_TEXT, 0, 0, *storage};
}

void set_null(FitResult *f) {
    f->changed = true;
    f->value = EngineValue{};
    f->value.type = SQLITE_NULL;
}

void set_blob(FitResult *f, std::string *storage) {
    f->changed = true;
    f->value = EngineValue{SQLITE_BLOB, 0, 0, *storage};
}

size_t number_text(const EngineValue &v, char *buf, size_t cap) {
    return v.type == SQLITE_INTEGER ? format_number(v.integer, buf, cap) : format_number(v.real, buf, cap);
}

bool date_of(const EngineValue &v, OraDate *d) {
    return v.type == SQLITE_BLOB && date_from_blob(v.bytes.data(), v.bytes.size(), d);
}

void fit_text(const ColumnRule &rule, const EngineValue &v, const SessionSettings &session, std::string *storage,
              FitResult *f) {
    const auto limit = static_cast<size_t>(rule.length);
    char buf[64];
    OraDate d;
    switch (v.type) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: set_text(f, storage, std::string_view(buf, number_text(v, buf, sizeof buf))); break;
    case SQLITE_BLOB:
        // As Oracle converts them: a DATE in the session format, other bytes as hex.
        if (date_of(v, &d)) {
            *storage = session.date_format.format(d);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            storage->resize(v.bytes.size() * 2);
            for (size_t i = 0; i < v.bytes.size(); ++i) {
                const auto byte = static_cast<unsigned char>(v.bytes[i]);
                (*storage)[2 * i] = kHex[byte >> 4];
                (*storage)[2 * i + 1] = kHex[byte & 15];
            }
        }
        set_text(f, storage, *storage);
        break;
    default: break;
    }
    const std::string_view text = f->changed ? f->value.bytes : v.bytes;
    if (text.empty()) return set_null(f);
    if (text.size() > limit) {
        f->error = -1401;
        return;
    }
    if (rule.kind == ColumnRule::Kind::Char && text.size() < limit) {
        if (!f->changed) storage->assign(text);
        storage->resize(limit, ' ');
        set_text(f, storage, *storage);
    }
}

void set_number(FitResult *f, double r) {
    // Whole numbers are stored as integers: they read back without a point.
    constexpr double kExact = 9007199254740992.0;  // 2^53
    f->changed = true;
    if (std::fabs(r) < kExact && r == std::trunc(r))
        f->value = EngineValue{SQLITE_INTEGER, static_cast<int64_t>(r), 0, {}};
    else
        f->value = EngineValue{SQLITE_FLOAT, 0, r, {}};
}

void fit_number_value(const ColumnRule &rule, const EngineValue &v, FitResult *f) {
    ParsedNumber n;
    bool converted = false;  // text becomes a number
    switch (v.type) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
        n.is_integer = true;
        n.integer = v.integer;
        break;
    case SQLITE_FLOAT: n.real = v.real; break;
    case SQLITE_TEXT:
        if (v.bytes.empty()) return set_null(f);
        if (!parse_number(v.bytes, &n)) {
            f->error = -1722;
            return;
        }
        converted = true;
        break;
    default: f->error = -932; return;
    }
    if (n.is_integer) {
        int64_t stored = 0;
        if ((f->error = fit_integer(n.integer, rule.precision, rule.scale, &stored))) return;
        if (converted || stored != n.integer) {
            f->changed = true;
            f->value = EngineValue{SQLITE_INTEGER, stored, 0, {}};
        }
        return;
    }
    double stored = 0;
    if ((f->error = fit_number(n.real, rule.precision, rule.scale, &stored))) return;
    if (converted || stored != n.real || stored == std::trunc(stored)) set_number(f, stored);
}

void fit_date(const EngineValue &v, const SessionSettings &session, std::string *storage, FitResult *f) {
    OraDate d;
    int32_t rc = 0;
    switch (v.type) {
    case SQLITE_NULL: return;
    case SQLITE_BLOB:
        if (!date_of(v, &d)) f->error = -932;
        return;
    case SQLITE_TEXT:
        if (v.bytes.empty()) return set_null(f);
        rc = session.date_format.read(v.bytes, &d);
        break;
    default: {
        char buf[64];
        const size_t n = number_text(v, buf, sizeof buf);
        rc = session.date_format.read(std::string_view(buf, n < sizeof buf ? n : sizeof buf), &d);
        break;
    }
    }
    if ((f->error = rc)) return;
    storage->resize(kDateBlobSize);
    date_to_blob(d, reinterpret_cast<unsigned char *>(storage->data()));
    set_blob(f, storage);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RAW(n): bytes as they are; text is read as hex digits, an odd count as if
// led by a zero; a number as the digits of its Oracle text.
void fit_raw(const ColumnRule &rule, const EngineValue &v, std::string *storage, FitResult *f) {
    const auto limit = static_cast<size_t>(rule.length);
    if (v.type == SQLITE_NULL) return;
    if (v.type == SQLITE_BLOB || v.type == SQLITE_TEXT) {
        if (v.bytes.empty()) return set_null(f);
        if (v.type == SQLITE_BLOB) {
            if (v.bytes.size() > limit) f->error = -1401;
            return;
        }
    }
    char buf[64];
    const std::string_view hex = v.type == SQLITE_TEXT ? v.bytes : std::string_view(buf, number_text(v, buf, sizeof buf));
    const size_t size = (hex.size() + 1) / 2;
    if (size > limit) {
        // Every digit must still be one: a bad digit is reported before the length.
        for (char c : hex)
            if (hex_digit(c) < 0) {
                f->error = -1465;
                return;
            }
        f->error = -1401;
        return;
    }
    storage->assign(size, '\0');
    for (size_t i = 0; i < hex.size(); ++i) {
        const int digit = hex_digit(hex[i]);
        if (digit < 0) {
            f->error = -1465;
            return;
        }
        const size_t at = (i + hex.size() % 2) / 2;
        (*storage)[at] = static_cast<char>((*storage)[at] * 16 + digit);
    }
    set_blob(f, storage);
}

}  // namespace

std::string ColumnRule::text() const {
    char buf[32];
    switch (kind) {
    case Kind::Number: std::snprintf(buf, sizeof buf, "N%d,%d", precision, scale); break;
    case Kind::Date: return "D";
    default: std::snprintf(buf, sizeof buf, "%c%d", static_cast<char>(kind), length); break;
    }
    return buf;
}

std::optional<ColumnRule> rule_for_type(const DeclaredType &t) {
    ColumnRule r;
    switch (t.oratype) {
    case 1: r = {ColumnRule::Kind::Varchar2, t.length, 0, 0}; break;
    case 96: r = {ColumnRule::Kind::Char, t.length, 0, 0}; break;
    case 2: r = {ColumnRule::Kind::Number, 0, t.precision, t.scale}; break;
    case 12: r = {ColumnRule::Kind::Date, 0, 0, 0}; break;
    case 23: r = {ColumnRule::Kind::Raw, t.length, 0, 0}; break;
    default: return std::nullopt;
    }
    // Sizes beyond every Oracle type's limits carry no rule.
    if (!valid(r)) return std::nullopt;
    return r;
}

std::optional<ColumnRule> rule_for_declared_type(std::string_view declared) {
    DeclaredType t;
    if (!parse_declared_type(declared, &t)) return std::nullopt;
    return rule_for_type(t);
}

bool read_rule(std::string_view text, size_t *at, ColumnRule *rule) {
    if (*at >= text.size()) return false;
    ColumnRule r;
    const char kind = text[(*at)++];
    switch (kind) {
    case 'T': case 'C': case 'R':
        r.kind = static_cast<ColumnRule::Kind>(kind);
        if (!read_int(text, at, &r.length)) return false;
        break;
    case 'N':
        r.kind = ColumnRule::Kind::Number;
        if (!read_int(text, at, &r.precision)) return false;
        if (*at >= text.size() || text[(*at)++] != ',') return false;
        if (!read_int(text, at, &r.scale)) return false;
        break;
    case 'D': r.kind = ColumnRule::Kind::Date; break;
    default: return false;
    }
    if (*at < text.size() && text[(*at)++] != ';') return false;
    if (!valid(r)) return false;
    *rule = r;
    return true;
}

FitResult fit_value(const ColumnRule &rule, const EngineValue &v, const SessionSettings &session,
                    std::string *storage) {
    FitResult f;
    switch (rule.kind) {
    case ColumnRule::Kind::Varchar2:
    case ColumnRule::Kind::Char: fit_text(rule, v, session, storage, &f); break;
    case ColumnRule::Kind::Number: fit_number_value(rule, v, &f); break;
    case ColumnRule::Kind::Date: fit_date(v, session, storage, &f); break;
    case ColumnRule::Kind::Raw: fit_raw(rule, v, storage, &f); break;
    }
    return f;
}

}  // namespace sqlrt
