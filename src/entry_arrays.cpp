#include "entry_arrays.h"

#include <cstdlib>
#include <cstring>

namespace kx {
namespace {

template <typename T>
void release(T *&pointer) {
    std::free(pointer);
    pointer = nullptr;
}

}  // namespace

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
    const size_t per_entry = sizeof(CLIVarInfo) + sizeof(int32_t);
    void *grown = std::realloc(stmt.coltbl, static_cast<size_t>(wanted) * per_entry);
    if (!grown) return false;
    auto *entries = static_cast<CLIVarInfo *>(grown);
    // Move the row counts behind the new last entry before clearing the new entries.
    auto *old_rows = reinterpret_cast<int32_t *>(entries + old_count);
    auto *new_rows = reinterpret_cast<int32_t *>(entries + wanted);
    std::memmove(new_rows, old_rows, static_cast<size_t>(old_count) * sizeof(int32_t));
    std::memset(entries + old_count, 0, static_cast<size_t>(wanted - old_count) * sizeof(CLIVarInfo));
    std::memset(new_rows + old_count, 0, static_cast<size_t>(wanted - old_count) * sizeof(int32_t));
    stmt.coltbl = entries;
    stmt.colmax = wanted;
    return true;
}

int32_t &own_buffer_rows(CLIStatement &stmt, int32_t i) {
    return reinterpret_cast<int32_t *>(stmt.coltbl + stmt.colmax)[i];
}

void ORAFreeVarInfo(CLIVarInfo *&array, int32_t capacity) {
    if (!array) return;
    for (int32_t i = 0; i < capacity; ++i) {
        CLIVarInfo &entry = array[i];
        if (entry.ownbufs == 1) {
            release(entry.lenbuf);
            release(entry.databuf);
            entry.ownbufs = 0;
        }
        release(entry.xferbuf);
        release(entry.indbuf);
    }
    release(array);
}

}  // namespace kx
