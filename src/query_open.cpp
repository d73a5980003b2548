// The query path of ORAExecute: open the cursor and name it.
#include <cstdio>

#include "entry_arrays.h"
#include "execution.h"
#include "statement_support.h"

namespace {

// "SQLCUR" and the low 16 bits of ctxno * 10 + slot, read as signed.  The
// connection's own ctxno field is used, also for the default connection.
void name_cursor(CLIStatement &stmt) {
    const uint32_t number = static_cast<uint32_t>(stmt.conn->ctxno) * 10u + stmt.stmtno;
    const auto low_bits = static_cast<int16_t>(static_cast<uint16_t>(number & 0xFFFFu));
    std::snprintf(stmt.curname, sizeof stmt.curname, "SQLCUR%d", static_cast<int>(low_bits));
}

}  // namespace

namespace kx {

int32_t open_query(CLIStatement &stmt, Route &route) {
    const bool served = serves(route, stmt.stmtno);
    if (served) {
        if (name_refused(route)) return refuse_name(stmt);
        struct sqlca status = fresh_status();
        open_cursor(route, stmt.stmtno, stmt.parmcnt != 0 ? stmt.binddesc : nullptr, status);
        if (status.sqlcode < 0) return database_error_exit(stmt, status);
        if (int32_t *fetched = fetched_rows(stmt)) *fetched = 0;
    }
    stmt.errinfo.rowcount = 0;
    stmt.curstate = CURSOR_OPEN;
    if (stmt.curname[0] == '\0') name_cursor(stmt);
    stmt.seldesc->N = kDescriptorItems;
    // Without a cursor there is nothing to describe: the column entries stay.
    if (!served) return CLI_SUCCESS;
    return describe_columns(stmt, route);
}

}  // namespace kx
