// kxsql's statement reader, on any input cut into lines.
#include <string_view>

#include "fuzz_input.h"
#include "statement_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view rest = kxfuzz::text(data, size);
    kxsql::StatementReader reader;
    while (!rest.empty()) {
        const auto [line, after] = kxfuzz::first_line_and_rest(rest);
        kxsql::is_quit_command(line);
        if (auto statement = reader.add_line(line)) kxsql::classify(*statement);
        rest = after;
    }
    if (auto statement = reader.finish()) kxsql::classify(*statement);
    return 0;
}
