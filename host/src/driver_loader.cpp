// Loading a driver variant the way the host CLI layer does: by file name,
// resolving its own symbols at once and keeping them out of the global
// scope, so that several variants can be loaded side by side.
#include <dlfcn.h>

#include <cstdio>
#include <new>

#include "kx_host.h"

struct kxhost_driver {
    void *handle;
    CLIDbmsFunctions *functions;
};

namespace {

void report(char *errbuf, std::size_t errlen, const char *what, const char *detail) {
    if (errbuf == nullptr || errlen == 0) return;
    std::snprintf(errbuf, errlen, "%s: %s", what, detail ? detail : "unknown reason");
}

}  // namespace

extern "C" KXHOST_API kxhost_driver *kxhost_load(const char *path, char *errbuf, std::size_t errlen) {
    if (errbuf != nullptr && errlen > 0) errbuf[0] = '\0';
    if (path == nullptr) {
        report(errbuf, errlen, "cannot load the driver", "no file name");
        return nullptr;
    }
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        report(errbuf, errlen, "cannot load the driver", dlerror());
        return nullptr;
    }
    dlerror();
    auto setup = reinterpret_cast<CLISetupDBmsFunctionProc>(dlsym(handle, CLI_SETUP_SYMBOL));
    if (setup == nullptr) {
        report(errbuf, errlen, "not a driver", dlerror());
        dlclose(handle);
        return nullptr;
    }
    CLIDbmsFunctions *functions = setup();
    auto *driver = new (std::nothrow) kxhost_driver{handle, functions};
    if (functions == nullptr || driver == nullptr) {
        report(errbuf, errlen, "cannot load the driver",
               functions == nullptr ? CLI_SETUP_SYMBOL " returned no table" : "out of memory");
        delete driver;
        dlclose(handle);
        return nullptr;
    }
    return driver;
}

extern "C" KXHOST_API CLIDbmsFunctions *kxhost_functions(const kxhost_driver *drv) {
    return drv != nullptr ? drv->functions : nullptr;
}

extern "C" KXHOST_API void *kxhost_symbol(const kxhost_driver *drv, const char *name) {
    if (drv == nullptr || name == nullptr) return nullptr;
    return dlsym(drv->handle, name);
}

extern "C" KXHOST_API void kxhost_unload(kxhost_driver *drv) {
    if (drv == nullptr) return;
    dlclose(drv->handle);
    delete drv;
}
