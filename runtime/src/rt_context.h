// Runtime contexts: the default context and those made by CONTEXT ALLOCATE,
// each holding a default connection and named connections.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "rt_session.h"

namespace sqlrt {

// The connection a statement addresses: AT name, or the default connection.
struct ConnectionName {
    bool named = false;
    std::string_view name;  // the exact bytes of the AT name
};

class Context {
public:
    // Held for the whole of every statement on this context.
    std::mutex mutex;
    bool freed = false;  // CONTEXT FREE ran; statements still holding it get ORA-01012

    Session *find(const ConnectionName &name);
    void attach(const ConnectionName &name, std::unique_ptr<Session> session);
    // Ends the session (uncommitted work is rolled back); no-op when not open.
    void release(const ConnectionName &name);
    void release_all();

private:
    std::unique_ptr<Session> default_session_;
    std::map<std::string, std::unique_ptr<Session>, std::less<>> named_sessions_;
};

// The process's default context (statements with ctxp NULL).
std::shared_ptr<Context> default_context();
// The live context of a handle; nullptr for NULL, unknown or freed handles.
std::shared_ptr<Context> find_context(const void *handle);
// A new context and its handle.  Handles are never reused, so a freed handle
// stays invalid whatever is allocated later.
void *allocate_context();
// Frees the context of a handle, closing its connections; unknown handles are ignored.
void free_context(const void *handle);

}  // namespace sqlrt
