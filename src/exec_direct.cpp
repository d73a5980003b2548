// ORAExecDirect: prepare and execute in one call.
#include "kx_sqlora.h"

extern "C" int32_t ORAExecDirect(CLIStatement *stmt) {
    const int32_t prepared = ORAPrepare(stmt);
    if (prepared != CLI_SUCCESS) return prepared;
    return ORAExecute(stmt);
}
