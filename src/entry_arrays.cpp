#include "entry_arrays.h"

#include <cstring>

#include "owned_memory.h"

namespace kx {

bool grow_parameters(CLIStatement &stmt, int32_t wanted) {
    const int32_t old_count = allocated_parameters(stmt);
    if (old_count >= wanted) return true;
    void *grown = std::realloc(stmt.parmtbl, static_cast<size_t>(wanted) * sizeof(CLIVarInfo));
    if (!grown) return false;
    auto *entries = static_cast<CLIVarInfo *>(grown);
    std::memset(entries + old_count, 0, static_cast<size_t>(wanted - old_count) * sizeof(CLIVarInfo));
    stmt.parmtbl = entries;
    stmt.parmmax = wanted;
    return true;
}

bool grow_columns(CLIStatement &stmt, int32_t wanted) {
    const int32_t old_count = allocated_columns(stmt);
    if (old_count >= wanted) return true;
    const bool fresh = stmt.coltbl == nullptr;
    const size_t size = static_cast<size_t>(wanted) * (sizeof(CLIVarInfo) + sizeof(int32_t)) + sizeof(int32_t);
    void *grown = std::realloc(stmt.coltbl, size);
    if (!grown) return false;
    auto *entries = static_cast<CLIVarInfo *>(grown);
    int32_t *counts = column_counts(entries, wanted);
    int32_t cursor = 0;
    if (!fresh) {
        // The old counts and the cursor's count move behind the new last entry.
        const int32_t *old_counts = column_counts(entries, old_count);
        cursor = old_counts[old_count];
        std::memmove(counts, old_counts, static_cast<size_t>(old_count) * sizeof(int32_t));
    }
    std::memset(counts + old_count, 0, static_cast<size_t>(wanted - old_count) * sizeof(int32_t));
    counts[wanted] = cursor;
    std::memset(entries + old_count, 0, static_cast<size_t>(wanted - old_count) * sizeof(CLIVarInfo));
    stmt.coltbl = entries;
    stmt.colmax = wanted;
    return true;
}

void release_entry(CLIVarInfo &entry) {
    if (entry.ownbufs == 1) {
        release(entry.lenbuf);
        release(entry.databuf);
        entry.ownbufs = 0;
    }
    release(entry.xferbuf);
    release(entry.indbuf);
}

void ORAFreeVarInfo(CLIVarInfo *&array, int32_t capacity) {
    if (!array) return;
    for (int32_t i = 0; i < capacity; ++i) release_entry(array[i]);
    release(array);
}

}  // namespace kx
