// SQLPasswdDecode: encoded passwords back to text.
#include <cstdint>
#include <cstring>

#include "kx_Decode.h"
#include "kx_keyset.h"

namespace {

constexpr size_t kInputLimit = 256;  // inputs this long or longer are unusable
constexpr size_t kLongestGroups = (kInputLimit - 1 + 3) / 4;
constexpr unsigned char kNoSymbol = 0xFF;

// The 6-bit value of each 7-bit code, kNoSymbol for codes outside the alphabet.
unsigned char key2[128];

// Room for the output of the longest accepted input and its NUL.
char resbuf[kLongestGroups * 3 + 1];

void build_key2() {
    std::memset(key2, kNoSymbol, sizeof key2);
    for (unsigned char i = 0; key[i] & 0x7F; ++i) key2[key[i] & 0x7F] = i;
}

bool all_symbols(const unsigned char *text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] >= 0x80 || key2[text[i]] == kNoSymbol) return false;
    return true;
}

}  // namespace

extern "C" char *SQLPasswdDecode(const char *encoded) {
    const size_t n = encoded ? strnlen(encoded, kInputLimit) : kInputLimit;
    if (n >= kInputLimit) {
        resbuf[0] = '\0';
        return resbuf;
    }
    build_key2();
    const auto *input = reinterpret_cast<const unsigned char *>(encoded);
    if (!all_symbols(input, n)) return nullptr;

    std::memset(resbuf, 0, sizeof resbuf);
    unsigned char work[kInputLimit + 3] = {};  // zero bytes after the input read as missing symbols
    std::memcpy(work, input, n);

    size_t out = 0;
    for (size_t pos = 0; work[pos] != 0; pos += 4) {
        unsigned char values[4];
        bool short_group = false;
        for (size_t k = 0; k < 4; ++k) {
            values[k] = work[pos + k] ? key2[work[pos + k]] : kNoSymbol;
            short_group |= values[k] == kNoSymbol;
        }
        // A missing symbol enters the group as all one bits.
        const uint32_t bits = short_group ? 0xFFFFFFu
                                          : (uint32_t{values[0]} << 18) | (uint32_t{values[1]} << 12) |
                                                (uint32_t{values[2]} << 6) | values[3];
        resbuf[out++] = static_cast<char>((bits >> 16) & 0xFF);
        resbuf[out++] = static_cast<char>((bits >> 8) & 0xFF);
        resbuf[out++] = static_cast<char>(bits & 0xFF);
    }
    return resbuf;
}
