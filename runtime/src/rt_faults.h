// Faults injected by tests: a statement that fails before it runs, a FETCH
// that fails part-way, an sqlald that returns NULL.
#pragma once

#include <cstdint>
#include <optional>

#include "rt_outcome.h"

namespace sqlrt {

// The failure armed for the next statement of this kind, which it spends.
std::optional<Outcome> take_statement_fault(int32_t kind);

struct FetchFault {
    int32_t rows = 0;  // rows delivered before the failure
    OraError error;
};
// The fault armed for the next FETCH that reaches an open cursor, spent.
std::optional<FetchFault> take_fetch_fault();

// True when this sqlald call is the one to fail.
bool sqlald_fails_now();

}  // namespace sqlrt
