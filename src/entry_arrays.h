// The parameter and column entry arrays of a statement.
//
// Both grow by reallocation and never shrink; new entries are zero-filled.
// A NULL array holds no entries, whatever its count says (FREE_DROP keeps the
// counts while it frees the arrays).
//
// The column array is one block that holds, after its colmax entries, what
// the driver keeps per column and per cursor; the host sees only the entries:
//
//   CLIVarInfo entries[colmax];
//   int32_t    own_rows[colmax];  rows of the buffer pair the driver made for
//                                 the entry since its description; 0: none
//   int32_t    fetched_rows;      the runtime's cumulative FETCH count of the
//                                 open cursor, 0 when it is opened
#pragma once

#include <cstdint>

#include "kx_cli.h"

namespace kx {

static_assert(sizeof(CLIVarInfo) % alignof(int32_t) == 0, "the counts after the entries are aligned");

inline int32_t allocated_parameters(const CLIStatement &stmt) { return stmt.parmtbl ? stmt.parmmax : 0; }
inline int32_t allocated_columns(const CLIStatement &stmt) { return stmt.coltbl ? stmt.colmax : 0; }

// Grow to at least `wanted` entries; false when memory cannot be had, with
// the array and its count unchanged and still valid.
bool grow_parameters(CLIStatement &stmt, int32_t wanted);
bool grow_columns(CLIStatement &stmt, int32_t wanted);

// The counts kept behind `capacity` column entries.
inline int32_t *column_counts(CLIVarInfo *entries, int32_t capacity) {
    return reinterpret_cast<int32_t *>(entries + capacity);
}

// Rows held by the driver's own buffers of column i (coltbl not NULL, i < colmax).
inline int32_t &own_buffer_rows(CLIStatement &stmt, int32_t i) { return column_counts(stmt.coltbl, stmt.colmax)[i]; }

// The cursor's cumulative FETCH count kept with the column array; nullptr
// while the record has no column array (a select list of no items).
inline int32_t *fetched_rows(CLIStatement &stmt) {
    return stmt.coltbl ? column_counts(stmt.coltbl, stmt.colmax) + stmt.colmax : nullptr;
}

// Releases what the driver owns in one entry: the lenbuf/databuf pair when
// ownbufs is 1 (ownbufs becomes 0), the transfer area and the indicator area.
void release_entry(CLIVarInfo &entry);

// Releases one entry array with everything the driver owns in its
// `capacity` entries.  The count is not changed.
void ORAFreeVarInfo(CLIVarInfo *&array, int32_t capacity);

}  // namespace kx
