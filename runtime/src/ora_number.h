// NUMBER values as Oracle shows and stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sqlrt {

// Text of a number the Oracle way: no exponent for ordinary magnitudes, no
// trailing zeros, no leading zero before the point (".5", "-12.25", "100").
// Writes at most cap bytes (no NUL) and returns the length the text needs.
size_t format_number(int64_t v, char *out, size_t cap);
size_t format_number(double v, char *out, size_t cap);

// NUMBER(precision, scale) of a column: rounds v to scale and checks that
// it keeps at most precision - scale digits before the point.  Returns 0 and
// the stored value, or -1438 when the value does not fit.
int32_t fit_number(double v, int precision, int scale, double *stored);
// The same for an integer, exact over all of int64 (rounding to tens and
// more for a negative scale).
int32_t fit_integer(int64_t v, int precision, int scale, int64_t *stored);

// A number read from text the way Oracle converts text to NUMBER: optional
// blanks around, a sign, digits with an optional point, an optional exponent.
// Text of an integer that fits int64 reads as an integer.
struct ParsedNumber {
    bool is_integer = false;
    int64_t integer = 0;
    double real = 0;
};
// false when the text is no number (ORA-01722).
bool parse_number(std::string_view text, ParsedNumber *out);

}  // namespace sqlrt
