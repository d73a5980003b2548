// Oracle's column rules: what a column declared with an Oracle type stores
// for a value.  This is the one place that maps a declared type to its rule
// and to its fitting; the SQL functions, the bind path and DEFAULT clauses
// all fit through fit_value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ora_functions.h"
#include "ora_types.h"

namespace sqlrt {

// The rule of one column.  The letters are those of the rule text that the
// SQL function sqlrt_fit takes: T<n> VARCHAR2(n), C<n> CHAR(n), N<p>,<s>
// NUMBER(p,s) (N0,-127 a bare NUMBER), D DATE, R<n> RAW(n).
struct ColumnRule {
    enum class Kind : char { Varchar2 = 'T', Char = 'C', Number = 'N', Date = 'D', Raw = 'R' };
    Kind kind = Kind::Varchar2;
    int length = 0;     // T, C, R: bytes
    int precision = 0;  // N
    int scale = 0;      // N

    // Character rules sit on columns of text affinity, the others on
    // columns of numeric affinity: a value takes that affinity before it is
    // fitted, as the engine would give it on the way into the column.
    bool text_affinity() const { return kind == Kind::Varchar2 || kind == Kind::Char; }
    std::string text() const;
};

// The rule of a declared type; nullopt for a type without one (LONG, CLOB,
// TEXT, an expression column ...).
std::optional<ColumnRule> rule_for_type(const DeclaredType &type);
std::optional<ColumnRule> rule_for_declared_type(std::string_view declared);

// Reads one rule of a rule text at *at and moves past it and its ';'.
// false for text that is no rule, or one beyond the limits every rule keeps
// (lengths up to 32767, precision up to 1000, scale -127 to 127).
bool read_rule(std::string_view text, size_t *at, ColumnRule *rule);

// A value as the engine holds it.
struct EngineValue {
    int type = 0;  // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // TEXT and BLOB
};

// What a column stores for a value: `value` itself (changed false), another
// value (its bytes in the caller's `storage`), or an Oracle error.
struct FitResult {
    int32_t error = 0;
    bool changed = false;
    EngineValue value;
};

// Fits v, which already carries the column's affinity, to the rule.  A
// fitted value fits unchanged.
FitResult fit_value(const ColumnRule &rule, const EngineValue &v, const SessionSettings &session,
                    std::string *storage);

}  // namespace sqlrt
