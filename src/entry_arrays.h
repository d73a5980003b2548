// The parameter and column entry arrays of a statement.
//
// Both grow by reallocation and never shrink; new entries are zero-filled.
// A NULL array holds no entries, whatever its count says (FREE_DROP keeps the
// counts while it frees the arrays).  The column array carries, after its
// colmax entries, one int32 per entry: the rows that the driver's own column
// buffers of that entry hold, so that an array fetch can grow them.
#pragma once

#include <cstdint>

#include "kx_cli.h"

namespace kx {

inline int32_t allocated_parameters(const CLIStatement &stmt) { return stmt.parmtbl ? stmt.parmmax : 0; }
inline int32_t allocated_columns(const CLIStatement &stmt) { return stmt.coltbl ? stmt.colmax : 0; }

// Grow to at least `wanted` entries; false when memory cannot be had, with
// the array and its count unchanged and still valid.
bool grow_parameters(CLIStatement &stmt, int32_t wanted);
bool grow_columns(CLIStatement &stmt, int32_t wanted);

// Rows held by the driver's own buffers of column i (coltbl not NULL, i < colmax).
int32_t &own_buffer_rows(CLIStatement &stmt, int32_t i);

// Releases one entry array with everything the driver owns in its
// `capacity` entries: the lenbuf/databuf pair of an entry whose ownbufs is 1,
// its transfer area and its indicator area.  The count is not changed.
void ORAFreeVarInfo(CLIVarInfo *&array, int32_t capacity);

}  // namespace kx
