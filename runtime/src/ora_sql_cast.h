// CAST to a number type, which Oracle fits as a column of that type.
#pragma once

#include <string>

#include "ora_sql_statement.h"

namespace sqlrt {

// CAST ( expression AS type ) at significant index k with a number type:
// the engine's text becomes sqlrt_fit('<rule>', expression).
struct NumberCast {
    size_t as = 0, close = 0;  // significant indices of AS and of the closing parenthesis
    std::string call;          // "sqlrt_fit('<rule>', ", in place of CAST (
};

bool read_number_cast(const Statement &s, size_t k, NumberCast *out);

}  // namespace sqlrt
