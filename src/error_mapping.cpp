// ORASetErrorInfo: the SQLSTATE of a database error, by Oracle error number.
#include <cstdlib>
#include <cstring>

#include "kx_sqlora.h"

extern "C" void ORASetErrorInfo(CLIErrorInfo *info) {
    const int32_t errnum = info->nativeerr;
    if (errnum == 0) return;  // driver-detected: the literal stays

    // The search may probe the closing entry (number 0), which is greater
    // than every error number, so it never reads past the table.
    int32_t low = 0;
    int32_t high = ORAerrnum;
    int32_t probe = high / 2;
    while (high >= low) {
        const ORAErrEntry &entry = ORAErr[probe];
        if (entry.errnum == errnum) {
            std::memcpy(info->sqlstate, entry.sqlstate, 6);
            return;
        }
        if (entry.errnum < errnum)
            low = probe + 1;
        else
            high = probe - 1;
        probe = (low + high) / 2;
    }
    std::memcpy(info->sqlstate, std::getenv("KYTSQLOLDERROR") ? "SZZZZ" : "HYZZZ", 6);
}
