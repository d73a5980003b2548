/*
 * kx_host.h - the host CLI layer stand-in: the two callbacks the driver
 * resolves from the loading process (declared in kx_cli.h) and the loading
 * of a driver variant by file name.
 */
#ifndef KX_HOST_H
#define KX_HOST_H

#include <stddef.h>

#include "kx_cli.h"

#define KXHOST_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Host message numbers the driver uses. */
#define KX_MSG_DEFAULT_CONN_IN_USE 6    /* "08002" */
#define KX_MSG_NO_MEMORY 10             /* "S1001", one %s: the area */
#define KX_MSG_UNSUPPORTED_TYPE 14      /* "24000" */
#define KX_MSG_INVALID_VALUE 15         /* "S1009"/"08001", one %s: the argument */
#define KX_MSG_INVALID_TRANSACTION 17   /* "S1012" */
#define KX_MSG_TOO_MANY_ITEMS 21        /* "S1013" */
#define KX_MSG_CANCEL_UNSUPPORTED 24    /* "HZ180" */
#define KX_MSG_PARAMETER_WITHOUT_DATA 37 /* "07001" */
#define KX_MSG_TEXT_NOT_CONVERTIBLE 39  /* "S1013" */

/* Largest converted statement text, without its NUL. */
#define KX_CONVERTED_TEXT_MAX 4000

/* A loaded driver variant. */
typedef struct kxhost_driver kxhost_driver;

/*
 * Loads the driver at path (dlopen) and fetches its table through
 * ORASetupDBmsFunction.  NULL on failure, with the reason in errbuf.
 */
KXHOST_API kxhost_driver *kxhost_load(const char *path, char *errbuf, size_t errlen);
KXHOST_API CLIDbmsFunctions *kxhost_functions(const kxhost_driver *drv);
/* Address of a symbol the driver exports (e.g. "holctx3"), NULL if none. */
KXHOST_API void *kxhost_symbol(const kxhost_driver *drv, const char *name);
KXHOST_API void kxhost_unload(kxhost_driver *drv);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KX_HOST_H */
