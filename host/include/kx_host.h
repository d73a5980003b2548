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

/*
 * Host message numbers the driver uses.  CLIErrorMsg(n) is the format of the
 * error block's message; the driver replaces the first %s by its argument,
 * or by nothing where it passes none.
 *
 *   n   SQLSTATE  argument(s)                      meaning
 *   6   08002     none                             default connection already in use
 *   10  S1001     "Parameter area",                no memory for the named area
 *                 "Indicator area",
 *                 "Select-List area",
 *                 "Data Length area", "Data area",
 *                 "Descriptor area", "Transfer area"
 *   14  24000     none                             column data type not supported
 *   15  S1009     "Data Length", "Option",         invalid value of the named argument
 *                 "Connection Name", "Date Format",
 *                 "Statement", "Array Size"
 *   15  08001     none                             user name or password too long;
 *                                                  connection information refused
 *   17  S1012     none                             transaction type neither commit nor rollback
 *   21  S1013     none                             more than 256 parameters or select-list items
 *   24  HZ180     none                             cancel not supported
 *   37  07001     none                             parameter without a data buffer
 *   39  S1013     none                             statement text cannot be converted
 *
 * Any other number gets a generic text without conversions.
 */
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
