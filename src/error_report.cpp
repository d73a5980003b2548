#include "error_report.h"

#include <cstring>

#include "sqlrt.h"

namespace kx {

void format_host_message(char *out, size_t size, const char *format, const char *arg) {
    if (size == 0) return;
    const size_t limit = size - 1;
    size_t n = 0;
    bool arg_used = false;
    auto put = [&](char c) {
        if (n < limit) out[n++] = c;
    };
    for (const char *p = format ? format : ""; *p && n < limit; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !arg_used) {
            for (const char *a = arg ? arg : ""; *a && n < limit; ++a) put(*a);
            arg_used = true;
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
}

int32_t ORASetDriverError(CLIErrorInfo *info, const DriverError &error, const char *arg) {
    std::memcpy(info->sqlstate, error.sqlstate, 6);  // five characters and the NUL
    info->nativeerr = 0;
    info->nativeaux = 0;
    format_host_message(info->message, sizeof info->message, CLIErrorMsg(error.msgno), arg);
    return CLI_ERROR;
}

int32_t ORASetDBError(CLIErrorInfo *info, const struct sqlca &status) {
    constexpr size_t kMessageLimit = 512;
    info->nativeerr = status.sqlcode;
    size_t bufsize = kMessageLimit;
    size_t msglen = 0;
    sqlglm(info->message, &bufsize, &msglen);
    if (msglen > kMessageLimit) msglen = kMessageLimit;
    info->message[msglen] = '\0';
    return CLI_ERROR;
}

}  // namespace kx
