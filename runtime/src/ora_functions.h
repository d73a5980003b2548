// The Oracle functions and column rules installed in every engine connection.
#pragma once

#include <string_view>

#include "ora_date.h"
#include "ora_error.h"

struct sqlite3;

namespace sqlrt {

// What the functions need to know of the session that runs them.
struct SessionSettings {
    DateFormat date_format = DateFormat::default_format();
};

// Registers TO_DATE, TO_CHAR, TO_NUMBER, NVL, SYSDATE (as sqlrt_sysdate()),
// the column-rule functions used by the triggers of install_column_rules,
// and the one-row table DUAL (a temporary view) on db.  settings must
// outlive db.
OraError register_oracle_functions(sqlite3 *db, const SessionSettings *settings);

// After CREATE TABLE or ALTER TABLE of `table`: (re)creates the triggers
// that keep Oracle's column rules for it (VARCHAR2/CHAR lengths, ORA-01401;
// NUMBER(p,s) rounding and ORA-01438; CHAR blank padding; text written into
// DATE columns read with the session's date format, ORA-01861; '' is NULL).
// Tables without such columns get no trigger.
OraError install_column_rules(sqlite3 *db, std::string_view table);

// Drops those triggers.  SQLite refuses ALTER TABLE ... DROP COLUMN of a
// column a trigger names, so the engine calls this before an ALTER TABLE
// and install_column_rules after it (also after a failed one, to restore them).
OraError remove_column_rules(sqlite3 *db, std::string_view table);

}  // namespace sqlrt
