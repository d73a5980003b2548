// The driver's entry points, its two tables, and the error table type.
#pragma once

#include <cstdint>

#include "kx_cli.h"

#define KX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Slots 0 to 12 of the entry-point table.
KX_EXPORT int32_t ORAConnect(CLIConnection *conn);
KX_EXPORT int32_t ORADisconnect(CLIConnection *conn);
KX_EXPORT int32_t ORAPrepare(CLIStatement *stmt);
KX_EXPORT int32_t ORAExecute(CLIStatement *stmt);
KX_EXPORT int32_t ORAExecDirect(CLIStatement *stmt);
KX_EXPORT int32_t ORAFetch(CLIStatement *stmt);
KX_EXPORT int32_t ORAFreeStmt(CLIStatement *stmt, int16_t option);
KX_EXPORT int32_t ORATransact(CLIConnection *conn, int16_t type);
KX_EXPORT int32_t ORACancel(CLIStatement *stmt);
void ORASetErrorInfo(CLIErrorInfo *info);  // reachable through slot 9 only
KX_EXPORT int32_t ORASetConnectionInfo(CLIConnection *conn, const char *user, int16_t userlen,
                                       const char *passwd, int16_t passwdlen);
KX_EXPORT int32_t ORAAllocContext(void);
KX_EXPORT int32_t ORAFreeContext(void);

KX_EXPORT CLIDbmsFunctions *ORASetupDBmsFunction(void);

// One entry of the Oracle error table: the error number as the runtime
// reports it (negative) and its SQLSTATE.  Sorted ascending; closed by {0, NULL}.
struct ORAErrEntry {
    int32_t errnum;
    const char *sqlstate;
};
KX_EXPORT extern const ORAErrEntry ORAErr[];
KX_EXPORT extern const int32_t ORAerrnum;

}  // extern "C"
