// The driver's password decoder, on any text.
#include <string>

#include "fuzz_input.h"
#include "kx_Decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string encoded(kxfuzz::text(data, size));  // NUL-terminated
    SQLPasswdDecode(encoded.c_str());
    return 0;
}
