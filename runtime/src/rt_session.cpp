#include "rt_session.h"

namespace sqlrt {

void PreparedStatement::close_cursor() {
    if (stmt) sqlite3_reset(stmt.get());
    open = false;
    row_pending = false;
    on_row = false;
    exhausted = false;
}

Session::~Session() {
    // Statements first: closing the connection rolls back uncommitted work.
    statements.clear();
    sqlite3_close_v2(db_);
}

}  // namespace sqlrt
