// The driver's password decoder, on any text, into buffers of exactly the
// room it needs, of less, and of one byte.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "kx_Decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string encoded(kxfuzz::text(data, size));  // NUL-terminated
    auto full = std::make_unique<char[]>(KX_DECODED_PASSWORD_SIZE);
    if (!SQLPasswdDecode(encoded.c_str(), full.get(), KX_DECODED_PASSWORD_SIZE)) return 0;
    const size_t needed = std::strlen(full.get()) + 1;
    for (size_t room : {needed, needed - 1, size_t{1}}) {
        if (room == 0) continue;
        auto decoded = std::make_unique<char[]>(room);
        if (!SQLPasswdDecode(encoded.c_str(), decoded.get(), room)) __builtin_trap();
    }
    return 0;
}
