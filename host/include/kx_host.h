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

/* Largest converted statement text, without its NUL. */
#define KX_CONVERTED_TEXT_MAX 4000

/* A loaded driver variant. */
typedef struct kxhost_driver kxhost_driver;

/*
 * Loads the driver at path (dlopen) and fetches its table through
 * ORASetupDBmsFunction.  NULL on failure, with the reason in errbuf
 * (NUL-terminated, cut to errlen; errbuf may be NULL).
 */
KXHOST_API kxhost_driver *kxhost_load(const char *path, char *errbuf, size_t errlen);
/* The table of entry points; NULL for a NULL driver. */
KXHOST_API CLIDbmsFunctions *kxhost_functions(const kxhost_driver *drv);
/* Address of a symbol the driver exports (e.g. "holctx3"), NULL if none. */
KXHOST_API void *kxhost_symbol(const kxhost_driver *drv, const char *name);
/* Closes the driver; accepts NULL.  The table is invalid afterwards. */
KXHOST_API void kxhost_unload(kxhost_driver *drv);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KX_HOST_H */
