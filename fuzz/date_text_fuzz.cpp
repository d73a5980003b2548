// Date text read with a format model: the first line is the model, the rest
// the text.  A date read must be a valid date.
#include "fuzz_input.h"
#include "ora_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [model_text, date_text] = kxfuzz::first_line_and_rest(kxfuzz::text(data, size));
    const auto model = sqlrt::DateFormat::parse(model_text);
    if (!model) return 0;
    static const sqlrt::OraDate kToday{2024, 2, 29, 13, 14, 15};
    sqlrt::OraDate date;
    if (model->read(date_text, kToday, &date) != 0) return 0;
    if (!sqlrt::date_is_valid(date)) __builtin_trap();
    model->format(date);
    return 0;
}
