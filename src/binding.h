// Binding of a statement's parameter entries into its bind descriptor.
#pragma once

#include <cstdint>

#include "kx_cli.h"

namespace kx {

// The first execution after a prepare binds every entry (value address,
// datatype, length, indicator); later ones renew only the indicators and the
// lengths of character values.  Returns CLI_SUCCESS, or CLI_ERROR with the
// report in errinfo (nothing has been issued then).
int32_t bind_parameters(CLIStatement &stmt);

// Releases the per-row indicator areas of the parameters of an array execution.
void release_indicator_areas(CLIStatement &stmt);

}  // namespace kx
