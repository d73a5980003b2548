#include "rt_transaction.h"

namespace sqlrt {
namespace {

OraError run_control(Session &session, const char *sql) {
    const int rc = sqlite3_exec(session.db(), sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? OraError{} : map_sqlite_error(session.db(), rc);
}

bool in_transaction(const Session &session) { return sqlite3_get_autocommit(session.db()) == 0; }

}  // namespace

OraError begin_work(Session &session) {
    return in_transaction(session) ? OraError{} : run_control(session, "BEGIN");
}

OraError commit_work(Session &session) {
    return in_transaction(session) ? run_control(session, "COMMIT") : OraError{};
}

OraError rollback_work(Session &session) {
    return in_transaction(session) ? run_control(session, "ROLLBACK") : OraError{};
}

}  // namespace sqlrt
