// The stages of ORAExecute and their shared database-error exit.
#pragma once

#include <cstdint>

#include "kx_cli.h"
#include "routing.h"
#include "sqlrt.h"

namespace kx {

// After any statement of ORAExecute whose sqlcode is negative: the indicator
// areas of an array execution are released, the rows processed go through
// rowsptr, and the database error is recorded.  rowcount, curstate and
// curname keep their values.  Returns CLI_ERROR.
int32_t database_error_exit(CLIStatement &stmt, const struct sqlca &status);

// The query path: OPEN, the cursor name, then the description.
int32_t open_query(CLIStatement &stmt, Route &route);

// DESCRIBE SELECT LIST and the column entries built from it.
int32_t describe_columns(CLIStatement &stmt, Route &route);

}  // namespace kx
