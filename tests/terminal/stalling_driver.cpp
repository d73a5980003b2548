// A driver for kxsql's terminal tests.  It hands out the table of the
// variant named by KXTEST_STALL_BEHIND and passes every call on, except an
// ExecDirect whose text holds "the driver stalls": that one says so on
// standard error and never returns, as a call waiting on a lock or a
// network may not.  kxsql is then inside a driver call for certain, for as
// long as the test needs.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kx_cli.h"

namespace {

constexpr char kStallMark[] = "the driver stalls";
constexpr char kStalled[] = "[the driver stalls]\n";

CLIDbmsFunctions g_table;
int32_t (*g_exec_direct)(CLIStatement *) = nullptr;

int32_t exec_direct(CLIStatement *stmt) {
    if (std::strstr(stmt->sqltext, kStallMark) == nullptr) return g_exec_direct(stmt);
    const ssize_t ignored = write(STDERR_FILENO, kStalled, sizeof kStalled - 1);
    (void)ignored;
    for (;;) pause();  // returns after every signal that the host catches
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CLIDbmsFunctions *ORASetupDBmsFunction(void) {
    const char *behind = std::getenv("KXTEST_STALL_BEHIND");
    void *handle = behind != nullptr ? dlopen(behind, RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto setup = handle != nullptr ? reinterpret_cast<CLISetupDBmsFunctionProc>(dlsym(handle, CLI_SETUP_SYMBOL))
                                   : nullptr;
    const CLIDbmsFunctions *table = setup != nullptr ? setup() : nullptr;
    if (table == nullptr) return nullptr;
    g_table = *table;
    g_exec_direct = table->ExecDirect;
    g_table.ExecDirect = exec_direct;
    return &g_table;
}
