// The runtime's tokenizer of Oracle statement text, and its literal readers.
#include <vector>

#include "fuzz_input.h"
#include "ora_sql_lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<sqlrt::Token> tokens;
    if (sqlrt::tokenize(kxfuzz::text(data, size), &tokens) != 0) return 0;
    for (const sqlrt::Token &t : tokens) {
        if (t.kind != sqlrt::TokenKind::String) continue;
        sqlrt::literal_value(t);
        sqlrt::engine_literal(t);
    }
    return 0;
}
