// The runtime-context handles, one per context number, and the global status
// area of the context statements.
#pragma once

#include "kx_sqlora.h"
#include "sqlrt.h"

extern "C" {

// Used by ENABLE THREADS and the CONTEXT statements only; exported.
KX_EXPORT extern struct sqlca sqlca;

#if KX_RUNTIME_CONTEXTS
KX_EXPORT extern void *holctx0, *holctx1, *holctx2, *holctx3, *holctx4, *holctx5, *holctx6,
    *holctx7, *holctx8, *holctx9, *holctx10, *holctx11, *holctx12, *holctx13, *holctx14,
    *holctx15, *holctx99;
#endif

}  // extern "C"
