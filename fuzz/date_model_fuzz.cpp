// Date format models: parsed, then used to write dates into buffers shorter
// than the text needs and just long enough, and to read that text back.
#include <memory>

#include "fuzz_input.h"
#include "ora_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto model = sqlrt::DateFormat::parse(kxfuzz::text(data, size));
    if (!model) return 0;
    static const sqlrt::OraDate kDates[] = {{1, 1, 1, 0, 0, 0}, {2000, 2, 29, 12, 30, 59}, {9999, 12, 31, 23, 59, 59}};
    for (const sqlrt::OraDate &date : kDates) {
        const std::string text = model->format(date);
        for (size_t cap : {size_t{0}, size_t{1}, text.size() / 2, text.size() - !text.empty(), text.size()}) {
            auto out = std::make_unique<char[]>(cap);
            if (model->format(date, out.get(), cap) != text.size()) __builtin_trap();
        }
        sqlrt::OraDate back;
        model->read(text, date, &back);
    }
    return 0;
}
