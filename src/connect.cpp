// ORAConnect and ORADisconnect: the database session of a connection.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "embedded_sql.h"
#include "error_report.h"
#include "kx_Decode.h"
#include "kx_sqlora.h"

namespace {

constexpr const char *kDefaultDateFormat = "yyyy-mm-dd hh24:mi:ss";
constexpr const char *kDateStatement = "alter session set nls_date_format='%s'";
constexpr size_t kLongestDateFormat = 200;

using Credential = kx::Varchar<CLI_USER_SIZE>;
using ConnectString = kx::Varchar<CLI_CONNSTR_SIZE - 1>;
using DateStatement = kx::Varchar<36 + kLongestDateFormat + 1>;

int32_t refuse_connection(CLIConnection *conn) { return kx::ORASetDriverError(&conn->errinfo, kx::kConnectionRefused); }

// The password as CONNECT takes it: decoded when the host stored the
// encoded form.  false when it does not decode or decodes to more than 32
// characters.
bool password_for_connect(const CLIConnection &conn, Credential &passwd) {
    if (conn.pwdencoded != 1) return passwd.assign(conn.passwd, sizeof conn.passwd);
    char encoded[sizeof conn.passwd + 1] = {};
    std::memcpy(encoded, conn.passwd, strnlen(conn.passwd, sizeof conn.passwd));
    char decoded[KX_DECODED_PASSWORD_SIZE];
    return SQLPasswdDecode(encoded, decoded, sizeof decoded) && passwd.assign(decoded, sizeof decoded);
}

void mark_default(CLIConnection *conn) {
    conn->usedefault = 1;
    if (conn->env) conn->env->defaultinuse = 1;
}

// The session date format.  The connection is open whatever happens here:
// every failure is recorded in errinfo and the connect still succeeds,
// except a connection name that cannot be passed at all.
int32_t set_date_format(CLIConnection *conn, int32_t ctxno) {
    if (conn->skipdatefmt == 1) return CLI_SUCCESS;
    const char *format = std::getenv("KYTSQLDATEFORMAT");
    if (format && (std::strcmp(format, "SKIP") == 0 || std::strcmp(format, "skip") == 0)) return CLI_SUCCESS;
    if (!format) format = kDefaultDateFormat;
    if (!kx::is_served_context(ctxno)) return CLI_SUCCESS;  // nothing is issued, nothing to report

    kx::Route route = kx::route_for(*conn, ctxno);
    if (kx::name_refused(route)) return refuse_connection(conn);
    if (strnlen(format, kLongestDateFormat + 1) > kLongestDateFormat) {
        kx::ORASetDriverError(&conn->errinfo, kx::kInvalidValue, "Date Format");
        return CLI_SUCCESS;
    }
    DateStatement statement;
    const int n = std::snprintf(statement.arr, sizeof statement.arr, kDateStatement, format);
    statement.len = static_cast<uint16_t>(n);
    struct sqlca status = kx::fresh_status();
    kx::execute_immediate(route, statement.hostvar(), status);
    if (status.sqlcode < 0) kx::ORASetDBError(&conn->errinfo, status);
    return CLI_SUCCESS;
}

}  // namespace

extern "C" int32_t ORAConnect(CLIConnection *conn) {
    Credential user, passwd;
    if (!user.assign(conn->user, sizeof conn->user) || !password_for_connect(*conn, passwd))
        return refuse_connection(conn);

    int32_t ctxno = conn->ctxno;
    const bool has_connstr = conn->connstr[0] != '\0';
    if (conn->connmode != 2 && !has_connstr) ctxno = CTXNO_DEFAULT;

    if (conn->extsession != 0) {
        // The session exists already; only adopt it as the default connection.
        if (conn->connmode != 2) {
            ctxno = CTXNO_DEFAULT;
            mark_default(conn);
        }
        return set_date_format(conn, ctxno);
    }

    if (!has_connstr && ctxno == CTXNO_DEFAULT && conn->env && conn->env->defaultinuse == 1)
        return kx::ORASetDriverError(&conn->errinfo, kx::kDefaultConnectionInUse);

    if (kx::is_served_context(ctxno)) {
        kx::Route route = kx::route_for(*conn, ctxno);
        ConnectString connstr;
        if (kx::name_refused(route)) return refuse_connection(conn);
        if (has_connstr && !route.named) return set_date_format(conn, ctxno);  // a USING form needs a name
        if (has_connstr && !connstr.assign(conn->connstr, sizeof conn->connstr)) return refuse_connection(conn);
        sqlrt_hostvar connstr_var = connstr.hostvar();
        struct sqlca status = kx::fresh_status();
        kx::connect(route, user.hostvar(), passwd.hostvar(), has_connstr ? &connstr_var : nullptr, status);
        if (status.sqlcode < 0) return kx::ORASetDBError(&conn->errinfo, status);
        if (!has_connstr && ctxno == CTXNO_DEFAULT) mark_default(conn);
    }
    return set_date_format(conn, ctxno);
}

extern "C" int32_t ORADisconnect(CLIConnection *conn) {
    constexpr int32_t kDisconnectFailed = 1;
    kx::Route route = kx::route_for(*conn);
    if (conn->extsession != 0) return CLI_SUCCESS;
    if (kx::name_refused(route)) {
        kx::ORASetDriverError(&conn->errinfo, kx::kInvalidValue, "Connection Name");
        return kDisconnectFailed;
    }
    struct sqlca status = kx::fresh_status();
    kx::commit_work(route, true, status);
    if (status.sqlcode < 0) {
        kx::ORASetDBError(&conn->errinfo, status);
        return kDisconnectFailed;
    }
    return CLI_SUCCESS;
}
