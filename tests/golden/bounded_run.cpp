// Runs a command of a golden session with its standard output and standard
// error merged, and bounds it: an address-space limit, a check of its peak
// resident memory, and a long output cut to its first and last lines.
//
//   golden_bounded_run [--address-space-mib N] [--peak-mib N] [--lines HEAD,TAIL] -- COMMAND...
//
// Exits with the command's status (128 + N when signal N ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct Bounds {
    long address_space_mib = 0;  // 0: no limit
    long peak_mib = 0;           // 0: not checked
    std::size_t head = 0;
    std::size_t tail = 0;
    bool cut = false;
};

[[noreturn]] void usage() {
    std::fputs("usage: golden_bounded_run [--address-space-mib N] [--peak-mib N] [--lines HEAD,TAIL] -- COMMAND...\n",
               stderr);
    std::exit(2);
}

// Passes the output through, or keeps the first head lines and the last tail.
class OutputCut {
public:
    explicit OutputCut(const Bounds &bounds) : bounds_(bounds) {}

    void take(const char *data, std::size_t size) {
        if (!bounds_.cut) {
            std::fwrite(data, 1, size, stdout);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            partial_ += data[i];
            if (data[i] == '\n') end_line();
        }
    }

    void finish() {
        if (!partial_.empty()) end_line();
        if (lines_ > bounds_.head + bounds_.tail)
            std::printf("[... %zu lines ...]\n", lines_ - bounds_.head - bounds_.tail);
        for (const std::string &line : last_) std::fputs(line.c_str(), stdout);
    }

private:
    void end_line() {
        if (lines_++ < bounds_.head) {
            std::fputs(partial_.c_str(), stdout);
        } else {
            last_.push_back(partial_);
            if (last_.size() > bounds_.tail) last_.pop_front();
        }
        partial_.clear();
    }

    const Bounds &bounds_;
    std::string partial_;
    std::deque<std::string> last_;
    std::size_t lines_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
    Bounds bounds;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc) usage();
        const char *value = argv[++i];
        if (std::strcmp(argv[i - 1], "--address-space-mib") == 0) {
            bounds.address_space_mib = std::atol(value);
        } else if (std::strcmp(argv[i - 1], "--peak-mib") == 0) {
            bounds.peak_mib = std::atol(value);
        } else if (std::strcmp(argv[i - 1], "--lines") == 0) {
            if (std::sscanf(value, "%zu,%zu", &bounds.head, &bounds.tail) != 2) usage();
            bounds.cut = true;
        } else {
            usage();
        }
    }
    if (i + 1 >= argc) usage();
    char **command = argv + i + 1;

    int output[2];
    if (pipe(output) != 0) return 2;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        if (bounds.address_space_mib > 0) {
            const rlim_t bytes = static_cast<rlim_t>(bounds.address_space_mib) << 20;
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    close(output[1]);
    OutputCut cut(bounds);
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        if (count > 0) cut.take(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR) break;
    }
    cut.finish();

    int status = 0;
    rusage usage_of_child{};
    if (wait4(child, &status, 0, &usage_of_child) != child) return 2;
    const long peak_mib = usage_of_child.ru_maxrss / 1024;  // ru_maxrss is in KiB
    if (bounds.peak_mib > 0 && peak_mib > bounds.peak_mib)
        std::printf("golden_bounded_run: peak resident memory %ld MiB, above the limit of %ld MiB\n", peak_mib,
                    bounds.peak_mib);
    std::fflush(stdout);
    if (WIFSIGNALED(status)) {
        std::printf("[ended by signal %d]\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
