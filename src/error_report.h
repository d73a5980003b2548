// The two ways an entry point fills the error block of the record it received.
#pragma once

#include <cstdint>

#include "kx_cli.h"

struct sqlca;

namespace kx {

// An error the driver detected itself: the SQLSTATE literal, both number
// words cleared, and host message `msgno` formatted with `arg` (nullptr when
// the site passes none).  rowcount is left alone.  Returns CLI_ERROR.
int32_t ORASetDriverError(CLIErrorInfo *info, const char *sqlstate, int msgno, const char *arg = nullptr);

// A statement that ended with a negative sqlcode: the Oracle number and the
// runtime's message text; sqlstate, nativeaux and rowcount are left alone
// (the host maps the number later).  Returns CLI_ERROR.
int32_t ORASetDBError(CLIErrorInfo *info, const struct sqlca &status);

// The host message text as a format: the first %s takes `arg` (empty when
// nullptr), %% gives %, everything else is copied as it stands; the result is
// cut to fit `size` with its NUL.  A NULL format counts as empty.
void format_host_message(char *out, size_t size, const char *format, const char *arg);

}  // namespace kx
