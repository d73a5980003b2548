// kxsql's statement reader, on any input: cut into statements, each classified.
#include "fuzz_input.h"
#include "statement_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const kxsql::SplitText split = kxsql::split_statements(kxfuzz::text(data, size));
    for (const kxsql::Statement &statement : split.statements) kxsql::classify(statement.text);
    if (split.unfinished) kxsql::classify(split.unfinished->text);
    return 0;
}
