// ORAAllocContext and ORAFreeContext: one runtime context per context number.
#include "embedded_sql.h"
#include "kx_contextdeclare.h"

extern "C" {

struct sqlca sqlca;

#if KX_RUNTIME_CONTEXTS
void *holctx0, *holctx1, *holctx2, *holctx3, *holctx4, *holctx5, *holctx6, *holctx7, *holctx8,
    *holctx9, *holctx10, *holctx11, *holctx12, *holctx13, *holctx14, *holctx15, *holctx99;
#endif

// The outcomes stay in the global area and are not examined.
int32_t ORAAllocContext(void) {
#if KX_RUNTIME_CONTEXTS
    kx::enable_threads(sqlca);
    for (int32_t ctxno = 0; ctxno < kx::kNamedContexts; ++ctxno)
        kx::context_allocate(kx::runtime_context(ctxno), sqlca);
    kx::context_allocate(kx::runtime_context(CTXNO_DEFAULT), sqlca);
#endif
    return CLI_SUCCESS;
}

// Each handle is cleared once its context is freed: a statement on it then
// fails in the runtime instead of running on some other context, and a
// second ORAFreeContext frees nothing twice.
int32_t ORAFreeContext(void) {
#if KX_RUNTIME_CONTEXTS
    auto release = [](void **handle) {
        kx::context_free(handle, sqlca);
        *handle = nullptr;
    };
    for (int32_t ctxno = 0; ctxno < kx::kNamedContexts; ++ctxno) release(kx::runtime_context(ctxno));
    release(kx::runtime_context(CTXNO_DEFAULT));
#endif
    return CLI_SUCCESS;
}

}  // extern "C"
