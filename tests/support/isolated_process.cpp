#include "isolated_process.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kxtest {
namespace {

// The child's answer: one kind byte, then text.
constexpr char kSkip = 'S';
constexpr char kFailure = 'F';
constexpr char kResult = 'R';

std::string failed(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

bool write_file(const char *path, const std::string &text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Root may make a namespace directly; anyone else through a user namespace
// of their own, where they are root.
std::string own_mount_namespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("unshare");
        if (!write_file("/proc/self/setgroups", "deny") ||
            !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "no user namespace mapping";
    }
    // Nothing mounted here reaches the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("private mounts");
    return {};
}

std::string drop_capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capset, &header, data) != 0) return failed("capset");
    return {};
}

[[noreturn]] void answer(int fd, char kind, const std::string &text) {
    std::string message = kind + text;
    const char *p = message.data();
    size_t left = message.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    _exit(0);  // no test teardown, no leak report of the parent's state
}

[[noreturn]] void child(int fd, const std::vector<TmpfsMount> &mounts, const std::function<std::string()> &prepare,
                        const std::function<std::string()> &body) {
    if (std::string why = own_mount_namespace(); !why.empty()) answer(fd, kSkip, why);
    for (const TmpfsMount &m : mounts) {
        mkdir(m.folder.c_str(), 0777);
        const std::string options = "size=" + m.size + ",mode=0777";
        if (mount("tmpfs", m.folder.c_str(), "tmpfs", 0, options.c_str()) != 0) answer(fd, kSkip, failed("mount tmpfs"));
    }
    if (std::string why = prepare(); !why.empty()) answer(fd, kFailure, why);
    if (std::string why = drop_capabilities(); !why.empty()) answer(fd, kSkip, why);
    answer(fd, kResult, body());
}

}  // namespace

std::optional<std::string> run_isolated(const std::vector<TmpfsMount> &mounts,
                                        const std::function<std::string()> &prepare,
                                        const std::function<std::string()> &body, std::string *why) {
    int fds[2];
    if (pipe(fds) != 0) {
        *why = failed("pipe");
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child(fds[1], mounts, prepare, body);
    }
    close(fds[1]);
    std::string reply;
    char buf[4096];
    ssize_t n;
    while (pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0) reply.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0) {
        *why = failed("fork");
        return std::nullopt;
    }
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || reply.empty()) {
        ADD_FAILURE() << "the isolated child ended without an answer";
        return std::string();
    }
    if (reply[0] == kSkip) {
        *why = reply.substr(1);
        return std::nullopt;
    }
    if (reply[0] == kFailure) ADD_FAILURE() << "isolated child: " << reply.substr(1);
    return reply.substr(1);
}

std::string mount_read_only(const std::string &folder) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("bind");
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return failed("remount read-only");
    return {};
}

}  // namespace kxtest
