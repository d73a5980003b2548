#include "routing.h"

#include "kx_contextdeclare.h"

namespace kx {

void **runtime_context(int32_t ctxno) {
#if KX_RUNTIME_CONTEXTS
    static void **const handles[kNamedContexts] = {
        &holctx0, &holctx1, &holctx2,  &holctx3,  &holctx4,  &holctx5,  &holctx6,  &holctx7,
        &holctx8, &holctx9, &holctx10, &holctx11, &holctx12, &holctx13, &holctx14, &holctx15,
    };
    return is_named_context(ctxno) ? handles[ctxno] : &holctx99;
#else
    (void)ctxno;
    return nullptr;
#endif
}

Route route_for(const CLIConnection &conn, int32_t ctxno) {
    Route route;
    route.ctxno = ctxno;
    route.ctxp = runtime_context(ctxno);
    route.named = ctxno != CTXNO_DEFAULT;
    route.name_fits = route.name.assign(conn.dbname, sizeof conn.dbname);
    return route;
}

}  // namespace kx
