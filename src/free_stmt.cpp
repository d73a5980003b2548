// ORAFreeStmt: close the cursor and release what the driver holds for a
// statement, by option.
#include "entry_arrays.h"
#include "kx_sqlora.h"
#include "statement_support.h"

namespace {

// Closes the cursor when the record says it is open.  A pair without a
// cursor counts as closed; a failed CLOSE leaves the cursor open.
int32_t close_step(CLIStatement &stmt) {
    if (stmt.curstate != CURSOR_OPEN) return CLI_SUCCESS;
    if (!stmt.conn) return kx::refuse_statement(stmt);
    kx::Route route = kx::route_for(*stmt.conn);
    if (kx::serves(route, stmt.stmtno)) {
        if (kx::name_refused(route)) return kx::refuse_name(stmt);
        struct sqlca status = kx::fresh_status();
        kx::close_cursor(route, stmt.stmtno, status);
        if (status.sqlcode < 0) return kx::ORASetDBError(&stmt.errinfo, status);
    }
    stmt.curstate = CURSOR_CLOSED;
    return CLI_SUCCESS;
}

void release_descriptor(SQLDA *&descriptor) {
    if (!descriptor) return;
    sqlclu(descriptor);
    descriptor = nullptr;
}

void rearm(CLIStatement &stmt) {
    stmt.bindready = 0;
    stmt.fetchstate = 0;
}

}  // namespace

extern "C" int32_t ORAFreeStmt(CLIStatement *stmt, int16_t option) {
    switch (option) {
    case FREE_CLOSE:
        return close_step(*stmt);
    case FREE_DROP:
        if (close_step(*stmt) != CLI_SUCCESS) return CLI_ERROR;
        kx::ORAFreeVarInfo(stmt->parmtbl, stmt->parmmax);
        kx::ORAFreeVarInfo(stmt->coltbl, stmt->colmax);
        rearm(*stmt);
        release_descriptor(stmt->seldesc);
        release_descriptor(stmt->binddesc);
        return CLI_SUCCESS;
    case FREE_UNBIND:
        kx::ORAFreeVarInfo(stmt->coltbl, stmt->colmax);
        stmt->colmax = 0;
        stmt->colcnt = 0;
        rearm(*stmt);
        return CLI_SUCCESS;
    case FREE_RESET_PARAMS:
        kx::ORAFreeVarInfo(stmt->parmtbl, stmt->parmmax);
        stmt->parmmax = 0;
        stmt->parmcnt = 0;
        rearm(*stmt);
        return CLI_SUCCESS;
    default:
        return kx::ORASetDriverError(&stmt->errinfo, kx::kInvalidValue, "Option");
    }
}
