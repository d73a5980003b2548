// The table of entry points the host receives from ORASetupDBmsFunction.
#include "kx_sqlora.h"

namespace {

const CLIDbmsFunctions ORADBmsFunction = {
    ORAConnect,    ORADisconnect, ORAPrepare,      ORAExecute,           ORAExecDirect,
    ORAFetch,      ORAFreeStmt,   ORATransact,     ORACancel,            ORASetErrorInfo,
    ORASetConnectionInfo,         ORAAllocContext, ORAFreeContext,
};

// What the host receives; every call writes the thirteen slots again, so a
// slot the host overwrote is restored.
CLIDbmsFunctions dbmsfunction;

}  // namespace

extern "C" CLIDbmsFunctions *ORASetupDBmsFunction(void) {
    dbmsfunction = ORADBmsFunction;
    return &dbmsfunction;
}
