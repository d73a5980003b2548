// Routing of every statement: the context number of a connection, its
// runtime context, the AT clause with the connection name, and the identity
// of the prepared statement and cursor of a statement slot.
#pragma once

#include <cstdint>

#include "host_variable.h"
#include "kx_cli.h"

namespace kx {

constexpr int32_t kNamedContexts = 16;  // context numbers 0 to 15
constexpr uint16_t kStatementSlots = 16;
constexpr size_t kConnectionNameLongest = 64;

using ConnectionName = Varchar<kConnectionNameLongest + 1>;

inline bool is_named_context(int32_t ctxno) { return ctxno >= 0 && ctxno < kNamedContexts; }
inline bool is_served_context(int32_t ctxno) { return is_named_context(ctxno) || ctxno == CTXNO_DEFAULT; }
inline bool is_served_slot(uint16_t slot) { return slot < kStatementSlots; }

// The context number of a connection: 99 when it is the default connection.
inline int32_t context_number(const CLIConnection &conn) {
    return conn.usedefault == 1 ? CTXNO_DEFAULT : conn.ctxno;
}

struct Route {
    int32_t ctxno = CTXNO_DEFAULT;  // the effective context number
    void **ctxp = nullptr;          // runtime context; nullptr = the runtime's default context
    bool named = false;             // statements carry AT :name
    bool name_fits = true;          // dbname has at most 64 characters
    ConnectionName name;            // the AT host variable, filled when it fits
};

// A statement is about to be issued AT a name that cannot be passed whole.
inline bool name_refused(const Route &route) { return route.named && !route.name_fits; }

// The runtime context of a context number: holctx0..holctx15, holctx99 for
// every other number; the runtime's default context in the build without
// runtime contexts.
void **runtime_context(int32_t ctxno);

// Routes a call of connection `conn` on context number `ctxno`.  Every
// number other than 99 is addressed AT the connection's name.
Route route_for(const CLIConnection &conn, int32_t ctxno);
inline Route route_for(const CLIConnection &conn) { return route_for(conn, context_number(conn)); }

// Identity of the prepared statement and cursor of (served context, slot).
inline int32_t statement_id(int32_t ctxno, uint16_t slot) {
    const int32_t context_index = ctxno == CTXNO_DEFAULT ? kNamedContexts : ctxno;
    return context_index * kStatementSlots + slot;
}

}  // namespace kx
