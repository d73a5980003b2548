// The column-rule functions on an engine connection.
#pragma once

#include "ora_column_rule.h"

struct sqlite3;
struct sqlite3_value;

namespace sqlrt {

// sqlrt_fit(rule, v): what a column with that rule stores for v, or the
// Oracle error; a fitted value comes back unchanged.  The rewritten
// statements wrap every value bound for a ruled column that is no plain
// placeholder in it, and the triggers of older builds call it.
// sqlrt_needs_fit(rules, v1, v2, ...): 1 when some value would change, the
// first error otherwise (the triggers of older builds, rules separated by
// ';').  A rule text that is no rule gives ORA-00902.
OraError register_column_rule_functions(sqlite3 *db, const SessionSettings *settings);

// v as a column of the rule's affinity holds it: numbers in a character
// column become the engine's text for them, number text in another column
// a number.  `v` may be converted in place.
EngineValue column_value(const ColumnRule &rule, sqlite3_value *v);

// Gives a value bound from a caller's area the affinity of the rule's
// column, where that can be done without the engine; false for the
// conversions only the engine makes exactly (a real to text, text to a
// real), which sqlrt_fit does.  `text` holds the text of a converted number.
bool take_bound_affinity(const ColumnRule &rule, EngineValue *v, std::string *text);

// The engine's integer affinity for a real: a whole number within the
// int64 range, strictly, is an integer.
bool real_as_integer(double r, int64_t *out);

}  // namespace sqlrt
