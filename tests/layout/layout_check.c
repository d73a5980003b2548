/* Compiled as C, natively and for a 32-bit target: kx_cli.h pins its offsets. */
#include "kx_cli.h"

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
KX_STATIC_ASSERT(sizeof(CLIConnection) == 1024, "CLIConnection size");
KX_STATIC_ASSERT(sizeof(CLIStatement) == 4632, "CLIStatement size");
KX_STATIC_ASSERT(sizeof(CLIVarInfo) == 92, "CLIVarInfo size");
#endif

int kx_layout_check(void);
int kx_layout_check(void) { return (int)sizeof(CLIStatement); }
