// SQLPasswdDecode: encoded passwords back to text.
#include <array>
#include <cstdint>
#include <cstring>

#include "kx_Decode.h"
#include "kx_keyset.h"

namespace {

constexpr size_t kInputLimit = 256;  // inputs this long or longer are unusable
constexpr unsigned char kNoSymbol = 0xFF;

// The 6-bit value of each 7-bit code, kNoSymbol for codes outside the alphabet.
constexpr std::array<unsigned char, 128> kSymbolValues = [] {
    std::array<unsigned char, 128> values{};
    values.fill(kNoSymbol);
    for (unsigned char i = 0; key[i] & 0x7F; ++i) values[key[i] & 0x7F] = i;
    return values;
}();
static_assert([] {
    int symbols = 0;
    for (unsigned char value : kSymbolValues) symbols += value != kNoSymbol;
    return symbols == 64;
}(), "64 distinct symbols");

constexpr unsigned char value_of(unsigned char symbol) {
    return symbol < 0x80 ? kSymbolValues[symbol] : kNoSymbol;
}

static_assert(KX_DECODED_PASSWORD_SIZE == (kInputLimit - 1 + 3) / 4 * 3 + 1);

}  // namespace

extern "C" char *SQLPasswdDecode(const char *encoded, char *decoded, size_t size) {
    if (!decoded || size == 0) return nullptr;
    const size_t n = encoded ? strnlen(encoded, kInputLimit) : kInputLimit;
    if (n >= kInputLimit) {
        decoded[0] = '\0';
        return decoded;
    }
    const auto *input = reinterpret_cast<const unsigned char *>(encoded);
    for (size_t i = 0; i < n; ++i)
        if (value_of(input[i]) == kNoSymbol) return nullptr;

    std::memset(decoded, 0, size);
    size_t out = 0;
    for (size_t pos = 0; pos < n && out + 3 < size; pos += 4) {
        // A missing symbol after the end of the input enters its group as all one bits.
        uint32_t bits = 0;
        bool short_group = false;
        for (size_t k = 0; k < 4; ++k) {
            short_group |= pos + k >= n;
            bits = (bits << 6) | (pos + k < n ? value_of(input[pos + k]) : 0u);
        }
        if (short_group) bits = 0xFFFFFFu;
        decoded[out++] = static_cast<char>((bits >> 16) & 0xFF);
        decoded[out++] = static_cast<char>((bits >> 8) & 0xFF);
        decoded[out++] = static_cast<char>(bits & 0xFF);
    }
    return decoded;
}
