// The embedded-SQL statements the driver issues, one function per form.
// Each runs on the route's runtime context, carries AT :name when the route
// is named, and reports into `status`, the calling entry point's own area.
#pragma once

#include <cstdint>

#include "host_variable.h"
#include "routing.h"
#include "sqlrt.h"

namespace kx {

// A status area as every entry point starts it: zeroed.
inline struct sqlca fresh_status() { return sqlca{}; }

// Context statements: the runtime's default context and the global area.
void enable_threads(struct sqlca &status);
void context_allocate(void **handle, struct sqlca &status);
void context_free(void **handle, struct sqlca &status);

// CONNECT :user IDENTIFIED BY :passwd [AT :name] [USING :connstr]
constexpr int32_t kCursorCacheSize = 64;
void connect(Route &route, sqlrt_hostvar user, sqlrt_hostvar passwd, const sqlrt_hostvar *connstr,
             struct sqlca &status);

void execute_immediate(Route &route, sqlrt_hostvar text, struct sqlca &status);
void commit_work(Route &route, bool release, struct sqlca &status);
void rollback_work(Route &route, struct sqlca &status);

// Statement operations on the identity of (route.ctxno, slot).
void prepare(Route &route, uint16_t slot, sqlrt_hostvar text, struct sqlca &status);
void execute(Route &route, uint16_t slot, int32_t iterations, SQLDA *binds, struct sqlca &status);
void open_cursor(Route &route, uint16_t slot, SQLDA *binds, struct sqlca &status);
void describe_select_list(Route &route, uint16_t slot, SQLDA *select, struct sqlca &status);
void fetch(Route &route, uint16_t slot, int32_t iterations, SQLDA *select, struct sqlca &status);
void close_cursor(Route &route, uint16_t slot, struct sqlca &status);

}  // namespace kx
