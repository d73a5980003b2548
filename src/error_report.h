// The two ways an entry point fills the error block of the record it received.
#pragma once

#include <cstdint>

#include "kx_cli.h"

struct sqlca;

namespace kx {

// An error the driver detects itself: its SQLSTATE and the host message
// whose text reports it.
struct DriverError {
    const char *sqlstate;  // five characters
    int msgno;
};

inline constexpr DriverError kParameterWithoutData{"07001", CLI_MSG_PARAMETER_WITHOUT_DATA};
inline constexpr DriverError kConnectionRefused{"08001", CLI_MSG_INVALID_VALUE};
inline constexpr DriverError kDefaultConnectionInUse{"08002", CLI_MSG_DEFAULT_CONN_IN_USE};
inline constexpr DriverError kUnsupportedColumnType{"24000", CLI_MSG_UNSUPPORTED_TYPE};
inline constexpr DriverError kCancelUnsupported{"HZ180", CLI_MSG_CANCEL_UNSUPPORTED};
inline constexpr DriverError kNoMemory{"S1001", CLI_MSG_NO_MEMORY};            // names the area
inline constexpr DriverError kInvalidValue{"S1009", CLI_MSG_INVALID_VALUE};    // names the argument
inline constexpr DriverError kInvalidTransaction{"S1012", CLI_MSG_INVALID_TRANSACTION};
inline constexpr DriverError kTooManyItems{"S1013", CLI_MSG_TOO_MANY_ITEMS};
inline constexpr DriverError kTextNotConvertible{"S1013", CLI_MSG_TEXT_NOT_CONVERTIBLE};

// Fills the error block: the SQLSTATE literal, both number words cleared,
// and the host message formatted with `arg` (nullptr when the site passes
// none).  rowcount is left alone.  Returns CLI_ERROR.
int32_t ORASetDriverError(CLIErrorInfo *info, const DriverError &error, const char *arg = nullptr);

// A statement that ended with a negative sqlcode: the Oracle number and the
// runtime's message text; sqlstate, nativeaux and rowcount are left alone
// (the host maps the number later).  Returns CLI_ERROR.
int32_t ORASetDBError(CLIErrorInfo *info, const struct sqlca &status);

// The host message text as a format: the first %s takes `arg` (empty when
// nullptr), %% gives %, everything else is copied as it stands; the result is
// cut to fit `size` with its NUL.  A NULL format counts as empty.
void format_host_message(char *out, size_t size, const char *format, const char *arg);

}  // namespace kx
