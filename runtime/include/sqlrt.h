/*
 * sqlrt.h - the embedded-SQL runtime interface.
 *
 * What a precompiled program (here: the driver) sees of the runtime: the SQL
 * communication area, the dynamic-SQL descriptor, VARCHAR host variables, the
 * statement data handed to sqlcxt, and the descriptor and message helpers.
 * Every statement runs through sqlcxt on a runtime context and reports into
 * the caller's sqlca.  Error numbers, texts and datatype codes are Oracle's.
 */
#ifndef SQLRT_H
#define SQLRT_H

#include <stddef.h>
#include <stdint.h>

/* Symbols of the runtime library. */
#define SQLRT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* SQL communication area: the status of the last statement. */
struct sqlca {
    char sqlcaid[8];
    int32_t sqlabc;
    int32_t sqlcode; /* 0 done, 1403 no (more) rows, < 0 the negative Oracle error */
    struct {
        uint16_t sqlerrml;
        char sqlerrmc[70]; /* start of the error text, not NUL-terminated */
    } sqlerrm;
    char sqlerrp[8];
    int32_t sqlerrd[6]; /* [2]: rows processed; cumulative rows fetched since OPEN */
    char sqlwarn[8];
    char sqlext[8];
};

/*
 * Dynamic-SQL descriptor.  sqlald makes one for N items; the arrays below
 * each have N elements.  A bind descriptor carries values into EXECUTE and
 * OPEN, a select-list descriptor receives DESCRIBE and FETCH results.
 */
typedef struct SQLDA {
    int32_t N;    /* items in use (DESCRIBE: capacity) */
    char **V;     /* value address of each item */
    int32_t *L;   /* value length (row stride in array operations) */
    int16_t *T;   /* Oracle datatype code; DESCRIBE sets 0x8000 when NULL is allowed */
    int16_t **I;  /* indicator address (array of per-row indicators in array operations) */
    int32_t F;    /* items found by DESCRIBE; negative when more than N */
    char **S;     /* item name buffers */
    int16_t *M;   /* their sizes */
    int16_t *C;   /* name lengths */
    char **X;     /* indicator-name buffers */
    int16_t *Y;   /* their sizes */
    int16_t *Z;   /* indicator-name lengths */
} SQLDA;

/* A VARCHAR host variable: a 16-bit length, then the characters. */
#define SQLRT_VARCHAR(n) \
    struct {             \
        uint16_t len;    \
        char arr[n];     \
    }

/* Oracle external datatype codes the runtime converts. */
enum {
    SQLT_CHR = 1,  /* VARCHAR2 */
    SQLT_NUM = 2,  /* NUMBER (described only) */
    SQLT_INT = 3,  /* native signed integer */
    SQLT_FLT = 4,  /* native float */
    SQLT_STR = 5,  /* NUL-terminated string */
    SQLT_LNG = 8,  /* LONG */
    SQLT_VCS = 9,  /* VARCHAR: 16-bit length, then the characters */
    SQLT_RID = 11, /* ROWID (described only) */
    SQLT_DAT = 12, /* DATE (described only) */
    SQLT_BIN = 23, /* RAW */
    SQLT_LBI = 24, /* LONG RAW */
    SQLT_AFC = 96  /* CHAR */
};

/* Statement kinds. */
typedef enum sqlrt_kind {
    SQLRT_ENABLE_THREADS = 1,
    SQLRT_CONTEXT_ALLOCATE,
    SQLRT_CONTEXT_FREE,
    SQLRT_CONNECT,
    SQLRT_EXECUTE_IMMEDIATE,
    SQLRT_COMMIT,
    SQLRT_COMMIT_RELEASE,
    SQLRT_ROLLBACK,
    SQLRT_PREPARE,
    SQLRT_EXECUTE,
    SQLRT_OPEN,
    SQLRT_DESCRIBE_SELECT,
    SQLRT_FETCH,
    SQLRT_CLOSE
} sqlrt_kind;

/* One host variable: its address and the bytes it occupies. */
typedef struct sqlrt_hostvar {
    void *addr;
    uint32_t size;
} sqlrt_hostvar;

/*
 * Statement data handed to sqlcxt.  Host variables by kind, in order:
 *   CONTEXT ALLOCATE, CONTEXT FREE   the context handle (void *), written / read
 *   CONNECT                          user, password, [connect string]   (VARCHARs)
 *   EXECUTE IMMEDIATE, PREPARE       the statement text                 (VARCHAR)
 *   every other kind                 none
 * at:      the AT connection name (a VARCHAR), NULL for the default connection.
 * stmtid:  identity of the prepared statement and its cursor (0 and up); -1 for
 *          kinds that have none.
 * iters:   FOR :n (1 without FOR); the cursor-cache size for CONNECT.
 * desc:    USING DESCRIPTOR (EXECUTE, OPEN), INTO (DESCRIBE), USING (FETCH); NULL if absent.
 */
typedef struct sqlrt_stmt {
    int32_t kind;
    int32_t stmtid;
    const sqlrt_hostvar *at;
    uint32_t nhostvars;
    const sqlrt_hostvar *hostvars;
    int32_t iters;
    SQLDA *desc;
    struct sqlca *sqlca;
} sqlrt_stmt;

/*
 * Runs one statement.  ctxp is the address of a runtime-context handle, or
 * NULL for the runtime's default context.  A handle that is NULL or freed
 * gives ORA-01012.  Writes sqlcode and sqlerrd[2] of stmt->sqlca.
 */
SQLRT_API void sqlcxt(void **ctxp, const sqlrt_stmt *stmt);

/* The calling thread's last error text: at most *bufsize bytes, length in *msglen. */
SQLRT_API void sqlglm(char *buf, size_t *bufsize, size_t *msglen);

/* A descriptor for maxvars items with names of maxname and indicator names of maxind characters; NULL when memory is short. */
SQLRT_API SQLDA *sqlald(int32_t maxvars, size_t maxname, size_t maxind);

/* Frees a descriptor made by sqlald; NULL is accepted. */
SQLRT_API void sqlclu(SQLDA *desc);

/* Clears the NULL-allowed bit of *value_type into *type_code; *null_ok receives the bit. */
SQLRT_API void sqlnul(uint16_t *value_type, uint16_t *type_code, int32_t *null_ok);

/* Precision and scale of a described NUMBER length. */
SQLRT_API void sqlpr2(int32_t *length, int32_t *precision, int32_t *scale);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQLRT_H */
