// ORAExecute: bind, then run once, for an array of parameter rows, or open
// and describe a query.
#include "binding.h"
#include "entry_arrays.h"
#include "execution.h"
#include "kx_sqlora.h"
#include "statement_support.h"

namespace kx {

int32_t database_error_exit(CLIStatement &stmt, const struct sqlca &status) {
    if (stmt.arraysize != 0 && stmt.isquery != 1) release_indicator_areas(stmt);
    if (stmt.rowsptr) *stmt.rowsptr = status.sqlerrd[2];
    return ORASetDBError(&stmt.errinfo, status);
}

}  // namespace kx

namespace {

// A record that was never prepared, was dropped, or whose last preparation
// failed cannot be bound or executed safely.
bool runnable(const CLIStatement &stmt) {
    if (!stmt.conn || !stmt.binddesc || !stmt.seldesc) return false;
    if (stmt.parmcnt < 0 || stmt.parmcnt > kx::kDescriptorItems) return false;
    return stmt.parmcnt == 0 || kx::allocated_parameters(stmt) >= stmt.parmcnt;
}

}  // namespace

extern "C" int32_t ORAExecute(CLIStatement *stmt) {
    if (!runnable(*stmt)) return kx::refuse_statement(*stmt);
    if (stmt->arraysize < 0) return kx::ORASetDriverError(&stmt->errinfo, kx::kInvalidValue, "Array Size");
    if (kx::bind_parameters(*stmt) != CLI_SUCCESS) return CLI_ERROR;

    kx::Route route = kx::route_for(*stmt->conn);
    if (stmt->isquery == 1) return kx::open_query(*stmt, route);

    const bool array_execution = stmt->arraysize != 0;
    struct sqlca status = kx::fresh_status();  // out-of-range selectors: no statement, 0 rows
    if (kx::serves(route, stmt->stmtno)) {
        if (kx::name_refused(route)) return kx::refuse_name(*stmt);
        SQLDA *binds = stmt->parmcnt != 0 ? stmt->binddesc : nullptr;
        kx::execute(route, stmt->stmtno, array_execution ? stmt->arraysize : 1, binds, status);
        if (status.sqlcode < 0) return kx::database_error_exit(*stmt, status);
    }
    const int32_t rows = status.sqlerrd[2];
    if (array_execution) {
        if (stmt->rowsptr) *stmt->rowsptr = rows;
        kx::release_indicator_areas(*stmt);
    }
    stmt->curstate = CURSOR_NONE;
    stmt->curname[0] = '\0';
    stmt->errinfo.rowcount = rows;
    return CLI_SUCCESS;
}
