// The host's conversion of '?' markers, on any text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "kx_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(kxfuzz::text(data, size));  // NUL-terminated
    // Exactly the room the contract gives, so that a write past it is caught.
    auto out = std::make_unique<char[]>(KX_CONVERTED_TEXT_MAX + 1);
    const int markers = conv_host_val(text.c_str(), out.get());
    if (markers >= 0 && std::strlen(out.get()) > KX_CONVERTED_TEXT_MAX) std::abort();
    return 0;
}
