// Transactions as Oracle users expect them: work is committed only by
// COMMIT (or around DDL); a transaction starts before the first DML.
#pragma once

#include "ora_error.h"
#include "rt_session.h"

namespace sqlrt {

// Each is a no-op when the state is already the one asked for.
OraError begin_work(Session &session);
OraError commit_work(Session &session);
OraError rollback_work(Session &session);

}  // namespace sqlrt
