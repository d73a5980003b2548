// Number format models: the first line is the model, the rest the number's text.
#include <string>

#include "fuzz_input.h"
#include "ora_number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [model, number_text] = kxfuzz::first_line_and_rest(kxfuzz::text(data, size));
    sqlrt::ParsedNumber n;
    if (!sqlrt::parse_number(number_text, &n)) return 0;
    std::string out;
    sqlrt::format_number_model(n, model, &out);
    return 0;
}
