#include "rt_context.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sqlrt {

Session *Context::find(const ConnectionName &name) {
    if (!name.named) return default_session_.get();
    auto it = named_sessions_.find(name.name);
    return it == named_sessions_.end() ? nullptr : it->second.get();
}

void Context::attach(const ConnectionName &name, std::unique_ptr<Session> session) {
    if (!name.named)
        default_session_ = std::move(session);
    else
        named_sessions_.insert_or_assign(std::string(name.name), std::move(session));
}

void Context::release(const ConnectionName &name) {
    if (!name.named) {
        default_session_.reset();
        return;
    }
    auto it = named_sessions_.find(name.name);
    if (it != named_sessions_.end()) named_sessions_.erase(it);
}

void Context::release_all() {
    default_session_.reset();
    named_sessions_.clear();
}

namespace {

// Set once the registry is destroyed at exit: later statements (from other
// exit-time code) find no context instead of touching a destroyed object.
bool registry_gone = false;

class Registry {
public:
    Registry() : default_(std::make_shared<Context>()) {}
    // At process exit every connection still open is closed, which rolls
    // back its uncommitted work.
    ~Registry() {
        registry_gone = true;
        for (auto &[handle, context] : live_) close(*context);
        close(*default_);
    }

    std::shared_ptr<Context> default_context() { return default_; }

    std::shared_ptr<Context> find(const void *handle) {
        if (!handle) return nullptr;
        std::lock_guard lock(mutex_);
        auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second;
    }

    void *allocate() {
        auto context = std::make_shared<Context>();
        std::lock_guard lock(mutex_);
        // Not addresses: a handle value is never handed out twice.
        void *handle = reinterpret_cast<void *>(kHandleBase + kHandleStep * next_serial_);
        live_.emplace(handle, std::move(context));
        ++next_serial_;
        return handle;
    }

    void free(const void *handle) {
        std::shared_ptr<Context> context;
        {
            std::lock_guard lock(mutex_);
            auto it = live_.find(handle);
            if (it == live_.end()) return;
            context = std::move(it->second);
            live_.erase(it);
        }
        close(*context);
    }

private:
    static constexpr uintptr_t kHandleBase = 0x5a000000;
    static constexpr uintptr_t kHandleStep = 16;

    static void close(Context &context) {
        std::lock_guard lock(context.mutex);
        context.freed = true;
        context.release_all();
    }

    std::mutex mutex_;
    std::unordered_map<const void *, std::shared_ptr<Context>> live_;
    uintptr_t next_serial_ = 1;
    std::shared_ptr<Context> default_;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::shared_ptr<Context> default_context() { return registry_gone ? nullptr : registry().default_context(); }
std::shared_ptr<Context> find_context(const void *handle) { return registry_gone ? nullptr : registry().find(handle); }
void *allocate_context() { return registry_gone ? nullptr : registry().allocate(); }
void free_context(const void *handle) {
    if (!registry_gone) registry().free(handle);
}

}  // namespace sqlrt
