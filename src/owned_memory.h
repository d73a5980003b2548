// Memory the driver owns, and may hand to the host, comes from the C
// allocator; every pointer it frees is set to NULL at once.
#pragma once

#include <cstdlib>

namespace kx {

template <typename T>
void release(T *&pointer) {
    if (!pointer) return;  // most areas are absent: no call for them
    std::free(pointer);
    pointer = nullptr;
}

}  // namespace kx
