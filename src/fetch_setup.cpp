// The column set-up of ORAFetch.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entry_arrays.h"
#include "error_report.h"
#include "fetching.h"
#include "owned_memory.h"
#include "type_codes.h"

namespace kx {
namespace {

// calloc of rows x size bytes, refusing sizes that do not fit in a size_t.
template <typename T>
bool allocate_rows(T *&pointer, int32_t rows, size_t size) {
    if (size != 0 && static_cast<size_t>(rows) > SIZE_MAX / size) return false;
    pointer = static_cast<T *>(std::calloc(static_cast<size_t>(rows), size));
    return pointer != nullptr;
}

// Text width of a NUMBER column: its digits, a sign and a point, and the
// zeros a negative scale adds (NUMBER(2,5) holding .00012 needs 7).
int64_t number_width(const CLIVarInfo &entry) {
    constexpr int64_t kDefaultPrecision = 38;
    const int64_t precision = entry.buflen != 0 ? entry.buflen : kDefaultPrecision;
    const int64_t scale = entry.scale;
    const int64_t digits = precision > scale ? precision : scale;
    return digits + 2 + (scale < 0 ? -scale : 0);
}

int32_t data_length_refused(CLIStatement &stmt) { return ORASetDriverError(&stmt.errinfo, kInvalidValue, "Data Length"); }
int32_t no_memory(CLIStatement &stmt, const char *area) { return ORASetDriverError(&stmt.errinfo, kNoMemory, area); }

// Buffers of the driver's own for a column the host left unbound.  The width
// enters buflen only once both areas exist, so a retry never widens twice.
int32_t make_own_buffers(CLIStatement &stmt, int32_t i, int32_t rows) {
    CLIVarInfo &entry = stmt.coltbl[i];
    const int64_t wanted = entry.sqltype == sqltype::kNumber ? number_width(entry) : entry.buflen;
    if (wanted >= INT32_MAX) return no_memory(stmt, "Data area");  // a row and its NUL must stay countable
    const auto width = static_cast<int32_t>(wanted);
    if (!allocate_rows(entry.lenbuf, rows, sizeof(int32_t))) {
        entry.ownbufs = 0;
        return no_memory(stmt, "Data Length area");
    }
    if (!allocate_rows(entry.databuf, rows, static_cast<size_t>(width) + 1)) {
        release(entry.lenbuf);
        entry.ownbufs = 0;
        return no_memory(stmt, "Data area");
    }
    entry.ownbufs = 1;
    entry.buflen = width;
    entry.hostval = 0;
    entry.ctype = ctype::kCharacter;
    own_buffer_rows(stmt, i) = rows;
    return CLI_SUCCESS;
}

// The driver's own buffers hold at least `rows` rows: they grow, zero-filled,
// and never shrink.
bool grow_rows(void *&area, int32_t old_rows, int32_t rows, size_t row_size) {
    if (static_cast<size_t>(rows) > SIZE_MAX / row_size) return false;
    void *grown = std::realloc(area, static_cast<size_t>(rows) * row_size);
    if (!grown) return false;
    std::memset(static_cast<char *>(grown) + static_cast<size_t>(old_rows) * row_size, 0,
                static_cast<size_t>(rows - old_rows) * row_size);
    area = grown;
    return true;
}

int32_t grow_own_buffers(CLIStatement &stmt, int32_t i, int32_t rows) {
    CLIVarInfo &entry = stmt.coltbl[i];
    int32_t &held = own_buffer_rows(stmt, i);
    void *lengths = entry.lenbuf;
    if (!grow_rows(lengths, held, rows, sizeof(int32_t))) return no_memory(stmt, "Data Length area");
    entry.lenbuf = static_cast<int32_t *>(lengths);
    if (!grow_rows(entry.databuf, held, rows, static_cast<size_t>(entry.buflen) + 1)) return no_memory(stmt, "Data area");
    held = rows;
    return CLI_SUCCESS;
}

void choose_fetch_type(const CLIVarInfo &entry, int16_t &type, int32_t &length) {
    switch (entry.ctype) {
    case ctype::kCharacter:
        if (entry.sqltype == sqltype::kVarchar)
            type = entry.fetchlen != 0 ? SQLT_VCS : SQLT_LNG;
        else if (entry.sqltype == sqltype::kBinary)
            type = SQLT_LBI;
        else
            type = SQLT_CHR;
        break;
    case ctype::kNumeric:
    case ctype::kInteger:
        type = SQLT_INT;
        length = sizeof(int32_t);
        break;
    case ctype::kSizedInteger:
        type = SQLT_INT;
        break;
    case ctype::kFloat:
    case ctype::kDouble:
        type = SQLT_FLT;
        break;
    case ctype::kText:
        type = SQLT_CHR;
        break;
    default:
        break;  // the described datatype stays
    }
}

// The descriptor arrays and the per-call facts every column's set-up uses.
struct SetUp {
    CLIStatement &stmt;
    char **values;
    int32_t *lengths;
    int16_t *types;
    int16_t **indicators;
    int32_t rows;
    bool array_mode;
};

int32_t set_up_column(const SetUp &call, int32_t i) {
    CLIStatement &stmt = call.stmt;
    CLIVarInfo &entry = stmt.coltbl[i];
    if (entry.buflen < 0 || entry.fetchlen < 0) return data_length_refused(stmt);

    // Only a pair the driver made since the description has a row count; a
    // pair the host handed over (ownbufs 1, no count) is used as it stands.
    if (!entry.databuf) {
        if (make_own_buffers(stmt, i, call.rows) != CLI_SUCCESS) return CLI_ERROR;
    } else if (entry.ownbufs == 1) {
        const int32_t held = own_buffer_rows(stmt, i);
        if (held != 0 && held < call.rows && grow_own_buffers(stmt, i, call.rows) != CLI_SUCCESS) return CLI_ERROR;
    }

    // Integers arrive as 4 bytes at a stride of 4.
    constexpr int32_t kIntegerLength = sizeof(int32_t);
    const bool four_byte_integer = entry.ctype == ctype::kNumeric || entry.ctype == ctype::kInteger;
    if (four_byte_integer && (call.array_mode ? entry.buflen != kIntegerLength : entry.buflen < kIntegerLength))
        return data_length_refused(stmt);

    release(entry.xferbuf);
    release(entry.indbuf);
    int32_t length = entry.buflen;
    char *value = static_cast<char *>(entry.databuf);
    if (uses_transfer_area(entry)) {
        length = entry.fetchlen;
        if (!allocate_rows(entry.xferbuf, call.rows, static_cast<size_t>(length)))
            return no_memory(stmt, "Transfer area");
        value = static_cast<char *>(entry.xferbuf);
    }
    call.values[i] = value;
    call.lengths[i] = length;
    int16_t *indicators = &entry.ind;
    if (call.array_mode) {
        if (!allocate_rows(entry.indbuf, call.rows, sizeof(int16_t))) return no_memory(stmt, "Indicator area");
        indicators = entry.indbuf;
    }
    call.indicators[i] = indicators;
    choose_fetch_type(entry, call.types[i], call.lengths[i]);
    return CLI_SUCCESS;
}

}  // namespace

int32_t set_up_columns(CLIStatement &stmt) {
    stmt.fetchstate = 0;  // stays 0 until every column is ready
    SQLDA &select = *stmt.seldesc;
    const SetUp call{stmt, select.V, select.L, select.T, select.I, fetch_rows(stmt), stmt.arraysize != 0};
    for (int32_t i = 0; i < stmt.colcnt; ++i)
        if (set_up_column(call, i) != CLI_SUCCESS) return CLI_ERROR;
    stmt.fetchstate = 1;
    return CLI_SUCCESS;
}

}  // namespace kx
