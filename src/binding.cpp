#include "binding.h"

#include <cstdlib>
#include <cstring>

#include "error_report.h"
#include "owned_memory.h"
#include "sqlrt.h"
#include "type_codes.h"

namespace kx {
namespace {

int32_t length_value(const CLIVarInfo &entry) { return entry.lenbuf ? entry.lenbuf[0] : 0; }

// The bind length of a character value; false for a negative length value
// that is neither CLI_NULL_DATA nor CLI_NTS.
bool character_length(int32_t value, const char *text, int32_t *length) {
    if (value >= 0)
        *length = value;
    else if (value == CLI_NTS)
        *length = static_cast<int32_t>(std::strlen(text));
    else if (value == CLI_NULL_DATA)
        *length = 0;
    else
        return false;
    return true;
}

// Every execution gets fresh indicator areas: one per row for an array
// execution of a statement without result set, the entry's own ind otherwise.
bool bind_indicator(const CLIStatement &stmt, CLIVarInfo &entry, int16_t *&indicator) {
    release(entry.indbuf);
    if (stmt.arraysize != 0 && stmt.isquery != 1) {
        entry.indbuf = static_cast<int16_t *>(std::calloc(static_cast<size_t>(stmt.arraysize), sizeof(int16_t)));
        if (!entry.indbuf) return false;
        indicator = entry.indbuf;
    } else {
        indicator = &entry.ind;
    }
    return true;
}

constexpr int16_t kNoDatatype = 0;  // no Oracle datatype: the runtime refuses it

// Datatype and length of a first-time binding.  A host type without an
// Oracle counterpart binds kNoDatatype: nothing stale from an earlier
// statement is reused.
bool bind_type(const CLIVarInfo &entry, int32_t value, const char *data, int16_t &type, int32_t &length) {
    switch (entry.ctype) {
    case ctype::kCharacter:
        type = SQLT_AFC;
        if (!character_length(value, data, &length)) return false;
        break;
    case ctype::kInteger:
    case ctype::kSizedInteger:
        type = SQLT_INT;
        length = entry.buflen;
        break;
    case ctype::kFloat:
    case ctype::kDouble:
        type = SQLT_FLT;
        length = entry.buflen;
        break;
    default:
        type = kNoDatatype;
        length = 0;
        break;
    }
    if (entry.sqltype == sqltype::kBinary) type = SQLT_LBI;
    return true;
}

}  // namespace

int32_t bind_parameters(CLIStatement &stmt) {
    SQLDA &binds = *stmt.binddesc;
    binds.N = stmt.parmcnt;
    binds.F = stmt.parmcnt;
    const bool first_time = stmt.bindready == 0;
    for (int32_t i = 0; i < stmt.parmcnt; ++i) {
        CLIVarInfo &entry = stmt.parmtbl[i];
        if (first_time) {
            binds.V[i] = static_cast<char *>(entry.databuf);
            if (!entry.databuf) return ORASetDriverError(&stmt.errinfo, kParameterWithoutData);
        }
        const int32_t value = length_value(entry);
        entry.ind = value == CLI_NULL_DATA ? -1 : 0;
        if (!bind_indicator(stmt, entry, binds.I[i]))
            return ORASetDriverError(&stmt.errinfo, kNoMemory, "Indicator area");
        bool valid = true;
        if (first_time)
            valid = bind_type(entry, value, binds.V[i], binds.T[i], binds.L[i]);
        else if (entry.ctype == ctype::kCharacter)
            valid = character_length(value, binds.V[i], &binds.L[i]);
        if (!valid) return ORASetDriverError(&stmt.errinfo, kInvalidValue, "Data Length");
    }
    if (first_time) stmt.bindready = 1;
    return CLI_SUCCESS;
}

void release_indicator_areas(CLIStatement &stmt) {
    for (int32_t i = 0; i < stmt.parmcnt; ++i) release(stmt.parmtbl[i].indbuf);
}

}  // namespace kx
