// ORASetConnectionInfo: the user name and password of a connection.
#include <cstring>

#include "error_report.h"
#include "kx_sqlora.h"

namespace {

constexpr size_t kLongest = 32;

// Stores text of the given length (or CLI_NTS) into a 33-byte field.
// false, with nothing stored, for a length over 32 or a negative length
// other than CLI_NTS.
bool store(char (&field)[kLongest + 1], const char *text, int16_t length) {
    size_t n;
    if (length == CLI_NTS)
        n = strnlen(text, kLongest + 1);
    else if (length < 0)
        return false;
    else
        n = static_cast<size_t>(length);
    if (n > kLongest) return false;
    std::memmove(field, text, n);
    field[n] = '\0';
    return true;
}

}  // namespace

extern "C" int32_t ORASetConnectionInfo(CLIConnection *conn, const char *user, int16_t userlen,
                                        const char *passwd, int16_t passwdlen) {
    if (user && !store(conn->user, user, userlen)) return kx::ORASetDriverError(&conn->errinfo, kx::kConnectionRefused);
    if (passwd && !store(conn->passwd, passwd, passwdlen))
        return kx::ORASetDriverError(&conn->errinfo, kx::kConnectionRefused);
    return CLI_SUCCESS;
}
