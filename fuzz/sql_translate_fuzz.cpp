// The runtime's rewrite of Oracle statement text: placeholders, classes, types.
#include "fuzz_input.h"
#include "ora_sql_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sqlrt::TranslatedSql out;
    sqlrt::translate_sql(kxfuzz::text(data, size), &out);
    return 0;
}
