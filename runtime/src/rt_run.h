// Compiling statement text, and running a compiled statement by the rules
// of its class.
#pragma once

#include <string_view>

#include "rt_bind.h"
#include "rt_outcome.h"
#include "rt_session.h"

namespace sqlrt {

enum class Lifetime { OneShot, Kept };

// Translates Oracle text and prepares it on the session's connection.
// ORA-00933 (ORA-00911 for a ';') when more than blanks follow the statement.
OraError compile_statement(Session &session, std::string_view oracle_text, Lifetime lifetime, PreparedStatement *out);

// Runs rows 0..iters-1 of the binds (iters > 0), stopping at the first
// failing row; rows counts the DML changes of the rows before it.
//   DML:       begins a transaction first when none is open
//   DDL:       commits, runs once in its own transaction, renews the column
//              rules of a created or altered table
//   query:     steps once per row, keeps no rows
//   ALTER SESSION, COMMIT, ROLLBACK: carried out by the runtime, once
// Closes the statement's cursor when it was open.
Outcome run_statement(Session &session, PreparedStatement &prepared, const SQLDA *binds, int32_t iters, BindCopy copy);

}  // namespace sqlrt
