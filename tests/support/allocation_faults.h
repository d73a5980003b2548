// Allocation faults for the loaded driver.  This header defines the
// process's realloc and calloc over the real ones; a driver loaded
// into a test executable built with exported symbols binds to them, so a
// test can make one chosen allocation fail.  Include it in exactly one
// source file of a test executable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "real_allocator.h"

namespace kxtest::allocation {

struct Faults {
    const void *realloc_block = nullptr;  // the next realloc of this block fails
    bool realloc_armed = false;
    size_t calloc_bytes = 0;  // calloc calls of exactly this size ...
    int calloc_skip = 0;      // ... of which this many succeed first
    bool calloc_armed = false;
    int failures = 0;  // allocations refused so far
};

inline Faults &faults() {
    static Faults state;
    return state;
}

// The next realloc of `block` returns NULL and leaves the block as it was.
inline void fail_next_realloc_of(const void *block) {
    faults().realloc_block = block;
    faults().realloc_armed = true;
}

// Of the calloc calls that ask for exactly `bytes` bytes, `skip` succeed and
// the next one returns NULL.
inline void fail_calloc_of(size_t bytes, int skip = 0) {
    faults().calloc_bytes = bytes;
    faults().calloc_skip = skip;
    faults().calloc_armed = true;
}

inline void disarm() {
    faults().realloc_armed = false;
    faults().calloc_armed = false;
}

inline int failures() { return faults().failures; }

}  // namespace kxtest::allocation

extern "C" void *realloc(void *block, size_t size) noexcept {
    auto &state = kxtest::allocation::faults();
    if (state.realloc_armed && block != nullptr && block == state.realloc_block) {
        state.realloc_armed = false;
        ++state.failures;
        return nullptr;
    }
    return kxtest::real_realloc(block, size);
}

extern "C" void *calloc(size_t count, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    auto &state = kxtest::allocation::faults();
    if (state.calloc_armed && bytes == state.calloc_bytes) {
        if (state.calloc_skip == 0) {
            state.calloc_armed = false;
            ++state.failures;
            return nullptr;
        }
        --state.calloc_skip;
    }
    return kxtest::real_calloc(count, size);
}
