// Number text read as Oracle converts text to NUMBER, then written back the
// Oracle way into a buffer of exactly the size that text needs.  An integer
// reads back as itself.
#include <memory>
#include <string_view>

#include "fuzz_input.h"
#include "ora_number.h"

namespace {

template <typename Number>
std::unique_ptr<char[]> write_back(Number v, size_t *length) {
    char none[1];
    *length = sqlrt::format_number(v, none, 0);
    auto out = std::make_unique<char[]>(*length);
    if (sqlrt::format_number(v, out.get(), *length) != *length) __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sqlrt::ParsedNumber n;
    if (!sqlrt::parse_number(kxfuzz::text(data, size), &n)) return 0;
    size_t length = 0;
    if (!n.is_integer) {
        write_back(n.real, &length);
        return 0;
    }
    const auto text = write_back(n.integer, &length);
    sqlrt::ParsedNumber back;
    if (!sqlrt::parse_number(std::string_view(text.get(), length), &back) || !back.is_integer ||
        back.integer != n.integer)
        __builtin_trap();
    return 0;
}
