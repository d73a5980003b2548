// Text written into a caller's area of fixed size: every byte is counted,
// those that fit are stored, so the caller learns the length it would need.
#pragma once

#include <cstddef>
#include <string_view>

namespace sqlrt {

struct BoundedWriter {
    char *out;
    size_t cap;
    size_t len = 0;

    void put(char c) {
        if (len < cap) out[len] = c;
        ++len;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void put(const char *s, size_t n) { put(std::string_view(s, n)); }
    void repeat(char c, size_t n) {
        for (size_t i = 0; i < n; ++i) put(c);
    }
};

}  // namespace sqlrt
