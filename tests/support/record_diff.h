// Whole-record comparisons that say which fields differ:
//   EXPECT_EQ(kxtest::differences(expected, actual), "");
// fails with, for example, "fetchstate 1 -> 0, errinfo.message".  Fields are
// compared byte by byte; bytes between fields do not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kx_cli.h"

namespace kxtest {
namespace record_diff {

struct Field {
    const char *name;
    size_t offset;
    size_t size;
};

#define KXTEST_FIELD(Record, field) Field{#field, offsetof(Record, field), sizeof(Record::field)}

inline constexpr Field kErrorInfoFields[] = {
    KXTEST_FIELD(CLIErrorInfo, rowcount), KXTEST_FIELD(CLIErrorInfo, sqlstate),
    KXTEST_FIELD(CLIErrorInfo, nativeerr), KXTEST_FIELD(CLIErrorInfo, nativeaux),
    KXTEST_FIELD(CLIErrorInfo, message),
};

inline constexpr Field kVarInfoFields[] = {
    KXTEST_FIELD(CLIVarInfo, buflen),   KXTEST_FIELD(CLIVarInfo, fetchlen), KXTEST_FIELD(CLIVarInfo, xferbuf),
    KXTEST_FIELD(CLIVarInfo, lenbuf),   KXTEST_FIELD(CLIVarInfo, hostval),  KXTEST_FIELD(CLIVarInfo, sqltype),
    KXTEST_FIELD(CLIVarInfo, ctype),    KXTEST_FIELD(CLIVarInfo, scale),    KXTEST_FIELD(CLIVarInfo, hostword),
    KXTEST_FIELD(CLIVarInfo, nullable), KXTEST_FIELD(CLIVarInfo, ind),      KXTEST_FIELD(CLIVarInfo, indbuf),
    KXTEST_FIELD(CLIVarInfo, colname),  KXTEST_FIELD(CLIVarInfo, databuf),  KXTEST_FIELD(CLIVarInfo, ownbufs),
    KXTEST_FIELD(CLIVarInfo, colsize),
};

inline constexpr Field kStatementFields[] = {
    KXTEST_FIELD(CLIStatement, conn),        KXTEST_FIELD(CLIStatement, binddesc),
    KXTEST_FIELD(CLIStatement, seldesc),     KXTEST_FIELD(CLIStatement, parmmax),
    KXTEST_FIELD(CLIStatement, parmcnt),     KXTEST_FIELD(CLIStatement, parmtbl),
    KXTEST_FIELD(CLIStatement, colmax),      KXTEST_FIELD(CLIStatement, colcnt),
    KXTEST_FIELD(CLIStatement, coltbl),      KXTEST_FIELD(CLIStatement, curstate),
    KXTEST_FIELD(CLIStatement, stmtno),      KXTEST_FIELD(CLIStatement, curname),
    KXTEST_FIELD(CLIStatement, isquery),     KXTEST_FIELD(CLIStatement, sqltext),
    KXTEST_FIELD(CLIStatement, fetchactive), KXTEST_FIELD(CLIStatement, arraysize),
    KXTEST_FIELD(CLIStatement, rowsdone),    KXTEST_FIELD(CLIStatement, rowsptr),
    KXTEST_FIELD(CLIStatement, fetchstate),  KXTEST_FIELD(CLIStatement, bindready),
};

#undef KXTEST_FIELD

// A signed number field shows both values; a pointer or an array its name only.
inline std::string show_change(const Field &field, const unsigned char *a, const unsigned char *b) {
    auto number = [&](const unsigned char *p) -> std::string {
        switch (field.size) {
        case 1: return std::to_string(static_cast<int8_t>(*p));
        case 2: { int16_t v; std::memcpy(&v, p, 2); return std::to_string(v); }
        case 4: { int32_t v; std::memcpy(&v, p, 4); return std::to_string(v); }
        default: return "";
        }
    };
    const std::string before = number(a);
    return before.empty() ? field.name : std::string(field.name) + " " + before + " -> " + number(b);
}

template <size_t N>
void compare(const Field (&fields)[N], const void *expected, const void *actual, const std::string &prefix,
             std::string &out) {
    const auto *a = static_cast<const unsigned char *>(expected);
    const auto *b = static_cast<const unsigned char *>(actual);
    for (const Field &field : fields) {
        if (std::memcmp(a + field.offset, b + field.offset, field.size) == 0) continue;
        if (!out.empty()) out += ", ";
        out += prefix + show_change(field, a + field.offset, b + field.offset);
    }
}

}  // namespace record_diff

inline std::string differences(const CLIErrorInfo &expected, const CLIErrorInfo &actual) {
    std::string out;
    record_diff::compare(record_diff::kErrorInfoFields, &expected, &actual, "", out);
    return out;
}

inline std::string differences(const CLIVarInfo &expected, const CLIVarInfo &actual) {
    std::string out;
    record_diff::compare(record_diff::kVarInfoFields, &expected, &actual, "", out);
    return out;
}

inline std::string differences(const CLIStatement &expected, const CLIStatement &actual) {
    std::string out;
    record_diff::compare(record_diff::kStatementFields, &expected, &actual, "", out);
    record_diff::compare(record_diff::kErrorInfoFields, &expected.errinfo, &actual.errinfo, "errinfo.", out);
    return out;
}

}  // namespace kxtest
