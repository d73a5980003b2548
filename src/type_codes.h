// The type codes of the column and parameter entries (CLIVarInfo), as the
// driver reads and writes them.  The Oracle external datatypes are the
// runtime's SQLT_ codes (sqlrt.h).
#pragma once

#include <cstdint>

namespace kx {

// ctype: the host's data type of the value in databuf.
namespace ctype {
inline constexpr int16_t kCharacter = 1;      // text; the fetch makes its own buffers of this type
inline constexpr int16_t kNumeric = 2;        // fetched as a 4-byte integer
inline constexpr int16_t kInteger = 4;        // 4-byte integer
inline constexpr int16_t kSizedInteger = 5;   // integer of buflen bytes
inline constexpr int16_t kFloat = 6;          // floating point of buflen bytes
inline constexpr int16_t kDouble = 8;         // floating point of buflen bytes
inline constexpr int16_t kText = 30;          // fetched as VARCHAR2 text, length not delivered
}  // namespace ctype

// sqltype: the SQL type of a described column; a parameter's 22 binds as LONG RAW.
namespace sqltype {
inline constexpr int16_t kChar = 1;        // CHAR and ROWID
inline constexpr int16_t kNumber = 2;      // NUMBER(p,s)
inline constexpr int16_t kFloat = 6;       // NUMBER without precision or scale, FLOAT(b)
inline constexpr int16_t kReal = 7;        // REAL: a binary precision of 63
inline constexpr int16_t kDouble = 8;      // FLOAT: a binary precision of 126
inline constexpr int16_t kVarchar = 12;    // VARCHAR2 and LONG
inline constexpr int16_t kBinary = 22;     // RAW and LONG RAW
inline constexpr int16_t kTimestamp = 93;  // DATE
}  // namespace sqltype

}  // namespace kx
