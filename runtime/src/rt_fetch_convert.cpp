#include "rt_fetch_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "ora_number.h"

namespace sqlrt {
namespace {

constexpr int32_t kLongestIndicatedLength = 32767;

bool is_text_type(int16_t type) {
    return type == SQLT_CHR || type == SQLT_LNG || type == SQLT_AFC || type == SQLT_VCS || type == SQLT_STR;
}

bool valid_entry(int16_t type, int32_t len) {
    switch (type) {
    case SQLT_CHR:
    case SQLT_LNG:
    case SQLT_AFC:
    case SQLT_BIN:
    case SQLT_LBI:
        return len >= 0;
    case SQLT_VCS:
        return len >= 2;
    case SQLT_STR:
        return len >= 1;
    case SQLT_INT:
        return len == 1 || len == 2 || len == 4 || len == 8;
    case SQLT_FLT:
        return len == 4 || len == 8;
    default:
        return false;
    }
}

// Where one item of one row goes.
struct Target {
    char *value;
    int32_t len;
    int16_t type;
    int16_t *indicator;  // nullptr: the item has none

    void indicate(size_t full_len, size_t room) const {
        if (!indicator) return;
        *indicator = full_len <= room ? 0
                     : full_len > kLongestIndicatedLength ? int16_t{-2}
                                                          : static_cast<int16_t>(full_len);
    }
};

// Text or bytes into a character or raw target.
void put_bytes(const Target &t, const char *src, size_t n) {
    const size_t len = static_cast<size_t>(t.len);
    switch (t.type) {
    case SQLT_VCS: {
        const size_t room = std::min<size_t>(len - 2, UINT16_MAX);
        const auto k = static_cast<uint16_t>(std::min(n, room));
        std::memcpy(t.value, &k, sizeof k);  // rows may start at odd addresses
        std::memcpy(t.value + 2, src, k);
        t.indicate(n, room);
        return;
    }
    case SQLT_STR: {
        const size_t room = len - 1;
        const size_t k = std::min(n, room);
        std::memcpy(t.value, src, k);
        t.value[k] = '\0';
        t.indicate(n, room);
        return;
    }
    default: {
        const size_t k = std::min(n, len);
        std::memcpy(t.value, src, k);
        const bool raw = t.type == SQLT_BIN || t.type == SQLT_LBI;
        std::memset(t.value + k, raw ? 0 : ' ', len - k);
        t.indicate(n, len);
        return;
    }
    }
}

// Rare conversions (long date texts, hexadecimal) build their text here.
std::string &scratch() {
    thread_local std::string text;
    return text;
}

void put_hex(const Target &t, const unsigned char *bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string &text = scratch();
    text.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xf];
    }
    put_bytes(t, text.data(), text.size());
}

template <typename Format>
void put_formatted(const Target &t, Format format) {
    char buf[128];
    const size_t need = format(buf, sizeof buf);
    if (need <= sizeof buf) return put_bytes(t, buf, need);
    std::string &text = scratch();
    text.resize(need);
    format(text.data(), text.size());
    put_bytes(t, text.data(), need);
}

OraError put_integer(const Target &t, int64_t v) {
    int64_t lo = 0, hi = 0;
    switch (t.len) {
    case 1:
        lo = INT8_MIN, hi = INT8_MAX;
        break;
    case 2:
        lo = INT16_MIN, hi = INT16_MAX;
        break;
    case 4:
        lo = INT32_MIN, hi = INT32_MAX;
        break;
    default:
        lo = INT64_MIN, hi = INT64_MAX;
        break;
    }
    if (v < lo || v > hi) return ora_error(ora::kIntegerOverflow);
    switch (t.len) {
    case 1: {
        const auto n = static_cast<int8_t>(v);
        std::memcpy(t.value, &n, sizeof n);
        break;
    }
    case 2: {
        const auto n = static_cast<int16_t>(v);
        std::memcpy(t.value, &n, sizeof n);
        break;
    }
    case 4: {
        const auto n = static_cast<int32_t>(v);
        std::memcpy(t.value, &n, sizeof n);
        break;
    }
    default:
        std::memcpy(t.value, &v, sizeof v);
        break;
    }
    if (t.indicator) *t.indicator = 0;
    return {};
}

OraError put_integer(const Target &t, double v) {
    const double whole = std::trunc(v);  // the fraction is dropped, as Oracle does
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return ora_error(ora::kIntegerOverflow);
    return put_integer(t, static_cast<int64_t>(whole));
}

OraError put_float(const Target &t, double v) {
    if (t.len == 4) {
        const auto f = static_cast<float>(v);
        std::memcpy(t.value, &f, sizeof f);
    } else {
        std::memcpy(t.value, &v, sizeof v);
    }
    if (t.indicator) *t.indicator = 0;
    return {};
}

OraError put_number(const Target &t, bool integral, int64_t i, double d) {
    if (t.type == SQLT_INT) return integral ? put_integer(t, i) : put_integer(t, d);
    return put_float(t, integral ? static_cast<double>(i) : d);
}

// A real the engine computed beyond what Oracle's NUMBER holds: Oracle
// would have failed computing it.
bool overflows(double v) { return !(std::fabs(v) < 1e126); }

OraError deliver_numeric(sqlite3_stmt *stmt, int col, int kind, const Target &t) {
    switch (kind) {
    case SQLITE_INTEGER:
        return put_number(t, true, sqlite3_column_int64(stmt, col), 0);
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, col);
        if (overflows(v)) return ora_error(ora::kNumericOverflow);
        return put_number(t, false, 0, v);
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        const auto n = static_cast<size_t>(sqlite3_column_bytes(stmt, col));
        ParsedNumber number;
        if (!parse_number(std::string_view(text, n), &number)) return ora_error(ora::kInvalidNumber);
        return put_number(t, number.is_integer, number.integer, number.real);
    }
    default:
        return ora_error(ora::kInconsistentDatatypes, "binary value into a numeric item");
    }
}

OraError deliver_chars(sqlite3_stmt *stmt, int col, int kind, const Target &t, const DateFormat &dates) {
    switch (kind) {
    case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(stmt, col);
        put_formatted(t, [v](char *out, size_t cap) { return format_number(v, out, cap); });
        return {};
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, col);
        if (overflows(v)) return ora_error(ora::kNumericOverflow);
        put_formatted(t, [v](char *out, size_t cap) { return format_number(v, out, cap); });
        return {};
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        put_bytes(t, text, static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
        return {};
    }
    default: {
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, col));
        const auto n = static_cast<size_t>(sqlite3_column_bytes(stmt, col));
        const bool raw_target = t.type == SQLT_BIN || t.type == SQLT_LBI;
        OraDate date;
        if (raw_target)
            put_bytes(t, reinterpret_cast<const char *>(bytes), n);
        else if (date_from_blob(bytes, n, &date))
            put_formatted(t, [&](char *out, size_t cap) { return dates.format(date, out, cap); });
        else
            put_hex(t, bytes, n);
        return {};
    }
    }
}

}  // namespace

OraError check_output_entries(const SQLDA *desc, int items) {
    if (items == 0) return {};
    if (!desc->V || !desc->L || !desc->T)
        return ora_error(ora::kInconsistentDatatypes, "select descriptor without arrays");
    for (int i = 0; i < items; ++i) {
        if (!valid_entry(desc->T[i], desc->L[i]))
            return ora_error(ora::kInconsistentDatatypes, "select-list item " + std::to_string(i + 1) + ": type " +
                                                              std::to_string(desc->T[i]) + " with length " +
                                                              std::to_string(desc->L[i]));
        if (!desc->V[i])
            return ora_error(ora::kInconsistentDatatypes,
                             "select-list item " + std::to_string(i + 1) + " has no value area");
    }
    return {};
}

OraError deliver_column(sqlite3_stmt *stmt, int col, const SQLDA &desc, int32_t row, const DateFormat &dates) {
    const int32_t len = desc.L[col];
    int16_t *indicators = desc.I ? desc.I[col] : nullptr;
    const Target t{desc.V[col] + static_cast<ptrdiff_t>(row) * len, len, desc.T[col],
                   indicators ? indicators + row : nullptr};
    const int kind = sqlite3_column_type(stmt, col);
    // A value of length 0 is NULL in Oracle, whatever the engine computed.
    if (kind == SQLITE_NULL || (kind == SQLITE_TEXT && sqlite3_column_bytes(stmt, col) == 0)) {
        if (!t.indicator) return ora_error(ora::kFetchedNull);
        *t.indicator = -1;
        return {};
    }
    if (!is_text_type(t.type) && t.type != SQLT_BIN && t.type != SQLT_LBI) return deliver_numeric(stmt, col, kind, t);
    return deliver_chars(stmt, col, kind, t, dates);
}

}  // namespace sqlrt
