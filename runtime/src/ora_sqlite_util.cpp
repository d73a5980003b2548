// Reading SQLite values the way Oracle's conversions do.
#include "ora_sqlite_util.h"

#include "ora_number.h"

namespace sqlrt {

size_t number_text(sqlite3_value *v, char *buf, size_t cap) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return format_number(static_cast<int64_t>(sqlite3_value_int64(v)), buf, cap);
    return format_number(sqlite3_value_double(v), buf, cap);
}

int32_t read_date_value(sqlite3_value *v, const DateFormat &fmt, OraDate *out) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        char buf[64];
        const size_t n = number_text(v, buf, sizeof buf);
        return fmt.read(std::string_view(buf, n < sizeof buf ? n : sizeof buf), out);
    }
    if (type != SQLITE_TEXT) return ora::kInconsistentDatatypes;
    return fmt.read(value_text(v), out);
}

}  // namespace sqlrt
