// VARCHAR host variables: a 16-bit length followed by the characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sqlrt.h"

namespace kx {

template <size_t Capacity>
struct Varchar {
    uint16_t len = 0;
    char arr[Capacity] = {};

    static constexpr size_t kLongest = Capacity - 1;  // the copy keeps the NUL

    // Copies the NUL-terminated text held in a field of field_size bytes,
    // with its NUL.  A text that does not fit is refused, never cut: a cut
    // connection name could address another connection.
    bool assign(const char *text, size_t field_size) {
        const size_t n = strnlen(text, field_size);
        if (n > kLongest) return false;
        std::memcpy(arr, text, n);
        arr[n] = '\0';
        len = static_cast<uint16_t>(n);
        return true;
    }

    sqlrt_hostvar hostvar() { return sqlrt_hostvar{this, static_cast<uint32_t>(sizeof *this)}; }
};

}  // namespace kx
