#include "embedded_sql.h"

namespace kx {
namespace {

struct Statement {
    sqlrt_stmt data{};
    sqlrt_hostvar at{};

    Statement(sqlrt_kind kind, struct sqlca &status) {
        data.kind = kind;
        data.stmtid = -1;
        data.iters = 1;
        data.sqlca = &status;
    }
    Statement &on(Route &route) {
        if (route.named) {
            at = route.name.hostvar();
            data.at = &at;
        }
        return *this;
    }
    Statement &identity(const Route &route, uint16_t slot) {
        data.stmtid = statement_id(route.ctxno, slot);
        return *this;
    }
    void run(void **ctxp) { sqlcxt(ctxp, &data); }
};

}  // namespace

void enable_threads(struct sqlca &status) { Statement(SQLRT_ENABLE_THREADS, status).run(nullptr); }

void context_allocate(void **handle, struct sqlca &status) {
    Statement s(SQLRT_CONTEXT_ALLOCATE, status);
    const sqlrt_hostvar var{handle, sizeof *handle};
    s.data.hostvars = &var;
    s.data.nhostvars = 1;
    s.run(nullptr);
}

void context_free(void **handle, struct sqlca &status) {
    Statement s(SQLRT_CONTEXT_FREE, status);
    const sqlrt_hostvar var{handle, sizeof *handle};
    s.data.hostvars = &var;
    s.data.nhostvars = 1;
    s.run(nullptr);
}

void connect(Route &route, sqlrt_hostvar user, sqlrt_hostvar passwd, const sqlrt_hostvar *connstr,
             struct sqlca &status) {
    Statement s(SQLRT_CONNECT, status);
    const sqlrt_hostvar vars[3] = {user, passwd, connstr ? *connstr : sqlrt_hostvar{}};
    s.on(route);
    s.data.hostvars = vars;
    s.data.nhostvars = connstr ? 3 : 2;
    s.data.iters = kCursorCacheSize;
    s.run(route.ctxp);
}

void execute_immediate(Route &route, sqlrt_hostvar text, struct sqlca &status) {
    Statement s(SQLRT_EXECUTE_IMMEDIATE, status);
    s.on(route);
    s.data.hostvars = &text;
    s.data.nhostvars = 1;
    s.run(route.ctxp);
}

void commit_work(Route &route, bool release, struct sqlca &status) {
    Statement(release ? SQLRT_COMMIT_RELEASE : SQLRT_COMMIT, status).on(route).run(route.ctxp);
}

void rollback_work(Route &route, struct sqlca &status) {
    Statement(SQLRT_ROLLBACK, status).on(route).run(route.ctxp);
}

void prepare(Route &route, uint16_t slot, sqlrt_hostvar text, struct sqlca &status) {
    Statement s(SQLRT_PREPARE, status);
    s.on(route).identity(route, slot);
    s.data.hostvars = &text;
    s.data.nhostvars = 1;
    s.run(route.ctxp);
}

namespace {

// A statement operation with a descriptor: EXECUTE, OPEN, DESCRIBE, FETCH.
void run_with_descriptor(sqlrt_kind kind, Route &route, uint16_t slot, int32_t iterations, SQLDA *descriptor,
                         struct sqlca &status) {
    Statement s(kind, status);
    s.on(route).identity(route, slot);
    s.data.iters = iterations;
    s.data.desc = descriptor;
    s.run(route.ctxp);
}

}  // namespace

void execute(Route &route, uint16_t slot, int32_t iterations, SQLDA *binds, struct sqlca &status) {
    run_with_descriptor(SQLRT_EXECUTE, route, slot, iterations, binds, status);
}

void open_cursor(Route &route, uint16_t slot, SQLDA *binds, struct sqlca &status) {
    run_with_descriptor(SQLRT_OPEN, route, slot, 1, binds, status);
}

void describe_select_list(Route &route, uint16_t slot, SQLDA *select, struct sqlca &status) {
    run_with_descriptor(SQLRT_DESCRIBE_SELECT, route, slot, 1, select, status);
}

void fetch(Route &route, uint16_t slot, int32_t iterations, SQLDA *select, struct sqlca &status) {
    run_with_descriptor(SQLRT_FETCH, route, slot, iterations, select, status);
}

void close_cursor(Route &route, uint16_t slot, struct sqlca &status) {
    Statement(SQLRT_CLOSE, status).on(route).identity(route, slot).run(route.ctxp);
}

}  // namespace kx
