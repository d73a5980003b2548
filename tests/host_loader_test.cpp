// Loading a driver by file name: the refusals.  Loading the real variants is
// exercised by every driver test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx_host.h"

namespace {

TEST(DriverLoader, RefusesWhatIsNotADriverAndSaysWhy) {
    struct Case {
        const char *path;
        const char *reason;
    };
    const Case cases[] = {
        {"/nonexistent/liboradrv.so.8.thread", "cannot load"},
        {"libm.so.6", "not a driver"},  // loads, but has no ORASetupDBmsFunction
        {nullptr, "cannot load"},
    };
    for (const Case &c : cases) {
        char reason[256];
        std::memset(reason, 'x', sizeof reason);
        EXPECT_EQ(kxhost_load(c.path, reason, sizeof reason), nullptr) << (c.path ? c.path : "NULL");
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    }
}

TEST(DriverLoader, ReasonIsCutToTheCallersBuffer) {
    char reason[9];
    std::memset(reason, 'x', sizeof reason);
    EXPECT_EQ(kxhost_load("/nonexistent/driver.so", reason, 8), nullptr);
    EXPECT_EQ(std::strlen(reason), 7u);
    EXPECT_EQ(reason[8], 'x');
    EXPECT_EQ(kxhost_load("/nonexistent/driver.so", nullptr, 0), nullptr);
}

TEST(DriverLoader, NullDriverIsHarmless) {
    EXPECT_EQ(kxhost_functions(nullptr), nullptr);
    EXPECT_EQ(kxhost_symbol(nullptr, "holctx0"), nullptr);
    kxhost_unload(nullptr);
}

}  // namespace
