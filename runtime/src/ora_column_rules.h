// The functions behind the column-rule triggers (see install_column_rules).
#pragma once

#include "ora_functions.h"

struct sqlite3;

namespace sqlrt {

// sqlrt_fit(rule, v): v as a column with that rule stores it, or the Oracle
// error; a fitted value comes back unchanged.  sqlrt_needs_fit(rules, v1,
// v2, ...): 1 when some value would change, the first error otherwise.
// Rules, one per column, separated by ';': T<n> VARCHAR2(n), C<n> CHAR(n),
// N<p>,<s> NUMBER(p,s), D DATE, R<n> RAW(n).
OraError register_column_rule_functions(sqlite3 *db, const SessionSettings *settings);

}  // namespace sqlrt
