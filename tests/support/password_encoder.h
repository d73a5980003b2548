// Encoded passwords, as a producer using the driver's alphabet makes them:
// three bytes to four symbols, a partial last group padded with zero bytes.
#pragma once

#include <string>

#include "kx_keyset.h"

namespace kxtest {

inline char password_symbol(unsigned value) { return static_cast<char>(key[value & 0x3F] & 0x7F); }

inline std::string encode_password(const std::string &plain) {
    std::string out;
    for (size_t i = 0; i < plain.size(); i += 3) {
        unsigned bits = 0;
        for (size_t k = 0; k < 3; ++k)
            bits = (bits << 8) | (i + k < plain.size() ? static_cast<unsigned char>(plain[i + k]) : 0u);
        for (int shift = 18; shift >= 0; shift -= 6) out += password_symbol(bits >> shift);
    }
    return out;
}

}  // namespace kxtest
