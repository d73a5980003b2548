/*
 * kx_cli.h - the interface between the host CLI layer and the Oracle driver.
 *
 * The host and the driver are compiled apart and share these records by
 * layout alone: every field keeps its declared order, width and signedness.
 * Bytes that only the host uses are declared as byte arrays of their width,
 * so each driver field lands at the same offset on every build.  The
 * offsets of the 32-bit target are pinned at the end of this file.
 *
 * Compiles as C99 and as C++.
 */
#ifndef KX_CLI_H
#define KX_CLI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status values returned by the entry points. */
#define CLI_SUCCESS 0
#define CLI_ERROR (-1)
#define CLI_NO_DATA 100 /* ORAFetch only: the cursor has no more rows */

/* Length codes a length argument or length element may hold. */
#define CLI_NTS (-3)       /* NUL-terminated text */
#define CLI_NULL_DATA (-1) /* the value is NULL */

/* Context number of the default connection. */
#define CTXNO_DEFAULT 99

/* Cursor states (CLIStatement.curstate); a zero-filled record reads as open. */
#define CURSOR_OPEN 0
#define CURSOR_CLOSED 1
#define CURSOR_NONE 2

/* ORAFreeStmt options. */
#define FREE_CLOSE 0
#define FREE_DROP 1
#define FREE_UNBIND 2
#define FREE_RESET_PARAMS 3

/* ORATransact types. */
#define TRANSACT_COMMIT 0
#define TRANSACT_ROLLBACK 1

/*
 * Host message numbers.  CLIErrorMsg(n) is the format of the error block's
 * message; the driver replaces the first %s by its argument, or by nothing
 * where it passes none.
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
 */
#define CLI_MSG_DEFAULT_CONN_IN_USE 6
#define CLI_MSG_NO_MEMORY 10
#define CLI_MSG_UNSUPPORTED_TYPE 14
#define CLI_MSG_INVALID_VALUE 15
#define CLI_MSG_INVALID_TRANSACTION 17
#define CLI_MSG_TOO_MANY_ITEMS 21
#define CLI_MSG_CANCEL_UNSUPPORTED 24
#define CLI_MSG_PARAMETER_WITHOUT_DATA 37
#define CLI_MSG_TEXT_NOT_CONVERTIBLE 39

/* Limits of the records. */
#define CLI_SQLSTATE_SIZE 8
#define CLI_MESSAGE_SIZE 516
#define CLI_USER_SIZE 33
#define CLI_PASSWD_SIZE 33
#define CLI_CONNSTR_SIZE 130
#define CLI_DBNAME_SIZE 194
#define CLI_CURNAME_SIZE 30
#define CLI_SQLTEXT_SIZE 4001
#define CLI_COLNAME_SIZE 41

/* Oracle's descriptor; the runtime defines it. */
struct SQLDA;

/* Error and result block embedded in every connection and statement. */
typedef struct CLIErrorInfo {
    int32_t rowcount;                    /* rows processed by the last execution */
    char sqlstate[CLI_SQLSTATE_SIZE];    /* five characters and a NUL */
    int32_t nativeerr;                   /* Oracle error number (negative), 0 if driver-detected */
    int32_t nativeaux;                   /* cleared with nativeerr */
    char message[CLI_MESSAGE_SIZE];      /* NUL-terminated text */
} CLIErrorInfo;

/* Host-owned parent of connections. */
typedef struct CLIEnvironment {
    unsigned char hostdata[544];
    int16_t defaultinuse; /* 1: the default connection of this environment is taken */
} CLIEnvironment;

/* Host-owned record of one connection. */
typedef struct CLIConnection {
    CLIEnvironment *env;
    unsigned char hostdata0[4];
    CLIErrorInfo errinfo;
    int32_t ctxno;                     /* 0..15 named connection, 99 default */
    unsigned char hostdata1[12];
    char user[CLI_USER_SIZE];
    char passwd[CLI_PASSWD_SIZE];      /* encoded when pwdencoded is 1 */
    char connstr[CLI_CONNSTR_SIZE];    /* empty: none */
    char dbname[CLI_DBNAME_SIZE];      /* connection name of every AT clause */
    char extsession;                   /* nonzero: the session exists outside the driver */
    unsigned char hostdata2[65];
    int16_t pwdencoded;                /* 1: passwd holds the encoded form */
    int16_t connmode;                  /* 2: keep ctxno, never fall back to the default */
    int16_t usedefault;                /* 1: this is the default connection */
    int16_t skipdatefmt;               /* 1: leave the session date format alone */
} CLIConnection;

/* Entry of a parameter marker (parmtbl) or a select-list column (coltbl). */
typedef struct CLIVarInfo {
    int32_t buflen;          /* value length / column size and row stride */
    int32_t fetchlen;        /* column: described length + 2 for VARCHAR2, 0 for LONG */
    void *xferbuf;           /* driver-owned transfer area of a fetch */
    int32_t *lenbuf;         /* parameter: length value [0]; column: per-row lengths */
    int32_t hostval;
    int16_t sqltype;         /* host SQL type code */
    int16_t ctype;           /* host data type code of databuf */
    int16_t scale;
    int16_t hostword;
    int16_t nullable;
    int16_t ind;             /* single-value indicator */
    int16_t *indbuf;         /* driver-owned per-row indicators */
    char colname[CLI_COLNAME_SIZE];
    void *databuf;           /* the value buffer */
    int8_t ownbufs;          /* 1: lenbuf and databuf belong to the driver */
    int32_t colsize;         /* described size */
} CLIVarInfo;

/* Host-owned record of one statement. */
typedef struct CLIStatement {
    CLIConnection *conn;
    struct SQLDA *binddesc;
    struct SQLDA *seldesc;
    CLIErrorInfo errinfo;
    int32_t parmmax;         /* entries allocated in parmtbl */
    int32_t parmcnt;         /* parameter markers of the prepared text */
    CLIVarInfo *parmtbl;
    int32_t colmax;          /* entries allocated in coltbl */
    int32_t colcnt;          /* select-list columns */
    CLIVarInfo *coltbl;      /* the driver's allocation: it keeps counts of its own after the colmax entries */
    int32_t curstate;        /* CURSOR_OPEN, CURSOR_CLOSED, CURSOR_NONE */
    uint16_t stmtno;         /* statement slot 0..15 */
    char curname[CLI_CURNAME_SIZE];
    int32_t isquery;         /* 1: the statement returns a result set */
    char sqltext[CLI_SQLTEXT_SIZE];
    int8_t fetchactive;
    int32_t arraysize;       /* rows per array execution or fetch; 0 = single */
    int32_t rowsdone;        /* rows of the open cursor already delivered */
    int32_t *rowsptr;        /* optional host counter */
    int16_t fetchstate;      /* 0: the next fetch builds its set-up */
    int16_t bindready;       /* 0: the next execute binds every parameter */
} CLIStatement;

/* The table of entry points, in slot order. */
typedef struct CLIDbmsFunctions {
    int32_t (*Connect)(CLIConnection *conn);
    int32_t (*Disconnect)(CLIConnection *conn);
    int32_t (*Prepare)(CLIStatement *stmt);
    int32_t (*Execute)(CLIStatement *stmt);
    int32_t (*ExecDirect)(CLIStatement *stmt);
    int32_t (*Fetch)(CLIStatement *stmt);
    int32_t (*FreeStmt)(CLIStatement *stmt, int16_t option);
    int32_t (*Transact)(CLIConnection *conn, int16_t type);
    int32_t (*Cancel)(CLIStatement *stmt);
    void (*SetErrorInfo)(CLIErrorInfo *info);
    int32_t (*SetConnectionInfo)(CLIConnection *conn, const char *user, int16_t userlen,
                                 const char *passwd, int16_t passwdlen);
    int32_t (*AllocContext)(void);
    int32_t (*FreeContext)(void);
} CLIDbmsFunctions;

#define CLI_DBMS_FUNCTION_COUNT 13

/* The one symbol the host looks up by name. */
typedef CLIDbmsFunctions *(*CLISetupDBmsFunctionProc)(void);
#define CLI_SETUP_SYMBOL "ORASetupDBmsFunction"

/*
 * The host's callbacks, resolved by the driver from the process that loads it.
 * CLIErrorMsg returns the text of host message n, used as a format with at
 * most one string argument.  conv_host_val converts the application's text
 * into out (4001 bytes) and returns the number of parameter markers, or a
 * negative value when the text cannot be converted.
 */
const char *CLIErrorMsg(int n);
int conv_host_val(const char *text, char *out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout pins: the offsets of the 32-bit big-endian target. ---- */
#ifdef __cplusplus
#define KX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

KX_STATIC_ASSERT(sizeof(CLIErrorInfo) == 536, "CLIErrorInfo size");
KX_STATIC_ASSERT(offsetof(CLIErrorInfo, sqlstate) == 4, "sqlstate");
KX_STATIC_ASSERT(offsetof(CLIErrorInfo, nativeerr) == 12, "nativeerr");
KX_STATIC_ASSERT(offsetof(CLIErrorInfo, nativeaux) == 16, "nativeaux");
KX_STATIC_ASSERT(offsetof(CLIErrorInfo, message) == 20, "message");
KX_STATIC_ASSERT(offsetof(CLIEnvironment, defaultinuse) == 544, "defaultinuse");

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
KX_STATIC_ASSERT(offsetof(CLIConnection, errinfo) == 8, "conn errinfo");
KX_STATIC_ASSERT(offsetof(CLIConnection, ctxno) == 544, "ctxno");
KX_STATIC_ASSERT(offsetof(CLIConnection, user) == 560, "user");
KX_STATIC_ASSERT(offsetof(CLIConnection, passwd) == 593, "passwd");
KX_STATIC_ASSERT(offsetof(CLIConnection, connstr) == 626, "connstr");
KX_STATIC_ASSERT(offsetof(CLIConnection, dbname) == 756, "dbname");
KX_STATIC_ASSERT(offsetof(CLIConnection, extsession) == 950, "extsession");
KX_STATIC_ASSERT(offsetof(CLIConnection, pwdencoded) == 1016, "pwdencoded");
KX_STATIC_ASSERT(offsetof(CLIConnection, connmode) == 1018, "connmode");
KX_STATIC_ASSERT(offsetof(CLIConnection, usedefault) == 1020, "usedefault");
KX_STATIC_ASSERT(offsetof(CLIConnection, skipdatefmt) == 1022, "skipdatefmt");

KX_STATIC_ASSERT(offsetof(CLIStatement, binddesc) == 4, "binddesc");
KX_STATIC_ASSERT(offsetof(CLIStatement, seldesc) == 8, "seldesc");
KX_STATIC_ASSERT(offsetof(CLIStatement, errinfo) == 12, "stmt errinfo");
KX_STATIC_ASSERT(offsetof(CLIStatement, parmmax) == 548, "parmmax");
KX_STATIC_ASSERT(offsetof(CLIStatement, parmcnt) == 552, "parmcnt");
KX_STATIC_ASSERT(offsetof(CLIStatement, parmtbl) == 556, "parmtbl");
KX_STATIC_ASSERT(offsetof(CLIStatement, colmax) == 560, "colmax");
KX_STATIC_ASSERT(offsetof(CLIStatement, colcnt) == 564, "colcnt");
KX_STATIC_ASSERT(offsetof(CLIStatement, coltbl) == 568, "coltbl");
KX_STATIC_ASSERT(offsetof(CLIStatement, curstate) == 572, "curstate");
KX_STATIC_ASSERT(offsetof(CLIStatement, stmtno) == 576, "stmtno");
KX_STATIC_ASSERT(offsetof(CLIStatement, curname) == 578, "curname");
KX_STATIC_ASSERT(offsetof(CLIStatement, isquery) == 608, "isquery");
KX_STATIC_ASSERT(offsetof(CLIStatement, sqltext) == 612, "sqltext");
KX_STATIC_ASSERT(offsetof(CLIStatement, fetchactive) == 4613, "fetchactive");
KX_STATIC_ASSERT(offsetof(CLIStatement, arraysize) == 4616, "arraysize");
KX_STATIC_ASSERT(offsetof(CLIStatement, rowsdone) == 4620, "rowsdone");
KX_STATIC_ASSERT(offsetof(CLIStatement, rowsptr) == 4624, "rowsptr");
KX_STATIC_ASSERT(offsetof(CLIStatement, fetchstate) == 4628, "fetchstate");
KX_STATIC_ASSERT(offsetof(CLIStatement, bindready) == 4630, "bindready");

KX_STATIC_ASSERT(offsetof(CLIVarInfo, fetchlen) == 4, "fetchlen");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, xferbuf) == 8, "xferbuf");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, lenbuf) == 12, "lenbuf");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, hostval) == 16, "hostval");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, sqltype) == 20, "sqltype");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, ctype) == 22, "ctype");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, scale) == 24, "scale");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, hostword) == 26, "hostword");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, nullable) == 28, "nullable");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, ind) == 30, "ind");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, indbuf) == 32, "indbuf");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, colname) == 36, "colname");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, databuf) == 80, "databuf");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, ownbufs) == 84, "ownbufs");
KX_STATIC_ASSERT(offsetof(CLIVarInfo, colsize) == 88, "colsize");

KX_STATIC_ASSERT(sizeof(CLIDbmsFunctions) == CLI_DBMS_FUNCTION_COUNT * 4, "table of 13 slots");
#endif

#endif /* KX_CLI_H */
