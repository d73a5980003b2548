// ORATransact and ORACancel.
#include "embedded_sql.h"
#include "error_report.h"
#include "kx_sqlora.h"

extern "C" int32_t ORATransact(CLIConnection *conn, int16_t type) {
    if (type != TRANSACT_COMMIT && type != TRANSACT_ROLLBACK)
        return kx::ORASetDriverError(&conn->errinfo, kx::kInvalidTransaction);
    kx::Route route = kx::route_for(*conn);
    if (kx::name_refused(route))
        return kx::ORASetDriverError(&conn->errinfo, kx::kInvalidValue, "Connection Name");

    struct sqlca status = kx::fresh_status();
    if (type == TRANSACT_COMMIT)
        kx::commit_work(route, false, status);
    else
        kx::rollback_work(route, status);
    if (status.sqlcode < 0) return kx::ORASetDBError(&conn->errinfo, status);
    return CLI_SUCCESS;
}

// Cancelling is not supported; the statement is left exactly as it was.
extern "C" int32_t ORACancel(CLIStatement *stmt) {
    return kx::ORASetDriverError(&stmt->errinfo, kx::kCancelUnsupported);
}
