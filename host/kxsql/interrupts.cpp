#include "interrupts.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kxsql::interrupts {

namespace {

constexpr char kTakesEffectLater[] =
    "\nkxsql: interrupt: it takes effect when the driver returns; Ctrl-C again exits, rolling back\n";
constexpr char kExiting[] = "\nkxsql: interrupted again: exiting; uncommitted work is rolled back\n";

volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_waiting_for_driver = 0;

template <std::size_t N>
void say(const char (&text)[N]) {
    const ssize_t ignored = write(STDERR_FILENO, text, N - 1);
    (void)ignored;
}

void on_interrupt(int) {
    const int saved_errno = errno;
    if (g_interrupts < 2) g_interrupts = g_interrupts + 1;
    if (g_waiting_for_driver) {
        if (g_interrupts >= 2) {
            say(kExiting);
            _exit(kExitInterrupted);
        }
        say(kTakesEffectLater);
    }
    errno = saved_errno;
}

}  // namespace

void install() {
    // A process started with interrupts ignored (in the background) keeps them so.
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    // Calls resume after the handler: kxsql waits for input in ppoll, which never does.
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool pending() { return g_interrupts != 0; }

void clear() { g_interrupts = 0; }

DriverWait::DriverWait() { g_waiting_for_driver = 1; }
DriverWait::~DriverWait() { g_waiting_for_driver = 0; }

bool wait_readable(int fd) {
    // SIGINT stays blocked from the check until ppoll waits.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    sigset_t while_waiting = previous;
    sigdelset(&while_waiting, SIGINT);
    pollfd readable{fd, POLLIN, 0};
    bool interrupted = pending();
    while (!interrupted && ppoll(&readable, 1, nullptr, &while_waiting) < 0 && errno == EINTR) interrupted = pending();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return !interrupted;
}

}  // namespace kxsql::interrupts
