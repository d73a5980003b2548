// Ctrl-C in kxsql.  The driver cannot cancel a call, so an interrupt takes
// effect between driver calls, where kxsql asks for it.  A second interrupt
// while kxsql waits for the driver ends the process at once, without the
// disconnect that would commit: the database rolls the work back.
#pragma once

namespace kxsql::interrupts {

// The exit status of a run an interrupt ended, as a shell reports SIGINT.
inline constexpr int kExitInterrupted = 130;

// Catches SIGINT from now on.
void install();
// An interrupt came since the last clear().
bool pending();
void clear();

// While one lives, kxsql waits for the driver.
class DriverWait {
public:
    DriverWait();
    ~DriverWait();
    DriverWait(const DriverWait &) = delete;
    DriverWait &operator=(const DriverWait &) = delete;
};

// Waits until fd can be read without blocking.  False when an interrupt
// came first (none is lost between the check and the wait) or the wait failed.
bool wait_readable(int fd);

}  // namespace kxsql::interrupts
