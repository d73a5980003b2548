// Number text read as Oracle converts text to NUMBER, then written back the
// Oracle way into a buffer of exactly the size that text needs.
#include <memory>

#include "fuzz_input.h"
#include "ora_number.h"

namespace {

template <typename Number>
void write_back(Number v) {
    char none[1];
    const size_t needed = sqlrt::format_number(v, none, 0);
    auto out = std::make_unique<char[]>(needed);
    if (sqlrt::format_number(v, out.get(), needed) != needed) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sqlrt::ParsedNumber n;
    if (!sqlrt::parse_number(kxfuzz::text(data, size), &n)) return 0;
    if (n.is_integer)
        write_back(n.integer);
    else
        write_back(n.real);
    return 0;
}
