// NUMBER values as Oracle shows and stores them.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace sqlrt
