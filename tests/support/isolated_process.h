// Test support: a child process with a mount namespace of its own and no
// privileges, where permission bits, read-only mounts and a full file
// system stop it as they stop any user, also when the tests run as root.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kxtest {

struct TmpfsMount {
    std::string folder;  // created when missing
    std::string size;    // as the mount option reads it: "256k"
};

// In a forked child: mounts the tmpfs folders, runs `prepare` with full
// rights (it returns what went wrong, or nothing), drops every capability,
// and returns what `body` returned.  nullopt with *why when the system
// allows no such child.  A child that breaks is a test failure.
std::optional<std::string> run_isolated(const std::vector<TmpfsMount> &mounts,
                                        const std::function<std::string()> &prepare,
                                        const std::function<std::string()> &body, std::string *why);

// Bind-mounts folder on itself read-only (for `prepare`); empty or the reason.
std::string mount_read_only(const std::string &folder);

}  // namespace kxtest
