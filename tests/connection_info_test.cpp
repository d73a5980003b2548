// ORASetConnectionInfo: what is stored in user and passwd, and what is refused.
#include <cstring>
#include <string>

#include "driver_fixture.h"

namespace {

const std::string k32(32, 'u');
const std::string k33(33, 'u');

struct Case {
    const char *name;
    const char *user;
    int16_t userlen;
    const char *passwd;
    int16_t passwdlen;
    int32_t result;
    std::string user_after;    // both fields start as "olduser" / "oldpass"
    std::string passwd_after;
};

TEST(ConnectionInfo, StoresAndRefusesByLength) {
    const Case cases[] = {
        {"nts both", "scott", CLI_NTS, "tiger", CLI_NTS, CLI_SUCCESS, "scott", "tiger"},
        {"32 with nts", k32.c_str(), CLI_NTS, nullptr, 0, CLI_SUCCESS, k32, "oldpass"},
        {"33 with nts", k33.c_str(), CLI_NTS, "tiger", CLI_NTS, CLI_ERROR, "olduser", "oldpass"},
        {"33 by count", k33.c_str(), 33, nullptr, 0, CLI_ERROR, "olduser", "oldpass"},
        {"length 0 empties", "scott", 0, nullptr, 0, CLI_SUCCESS, "", "oldpass"},
        {"shorter count", "scottish", 5, "tigers", 3, CLI_SUCCESS, "scott", "tig"},
        {"count reaches a NUL", "ab\0cd", 5, nullptr, 0, CLI_SUCCESS, "ab", "oldpass"},
        {"null user", nullptr, 5, "tiger", CLI_NTS, CLI_SUCCESS, "olduser", "tiger"},
        {"both null", nullptr, 0, nullptr, 0, CLI_SUCCESS, "olduser", "oldpass"},
        {"password too long keeps new user", "scott", CLI_NTS, k33.c_str(), CLI_NTS, CLI_ERROR, "scott", "oldpass"},
        {"negative user length", "scott", -2, "tiger", CLI_NTS, CLI_ERROR, "olduser", "oldpass"},
        {"null-data length", "scott", CLI_NULL_DATA, nullptr, 0, CLI_ERROR, "olduser", "oldpass"},
        {"negative password length", "scott", CLI_NTS, "tiger", -7, CLI_ERROR, "scott", "oldpass"},
    };
    kxtest::Driver driver(kxtest::context_variant());
    for (const Case &c : cases) {
        auto conn = kxtest::connection(nullptr, 0, "", "");
        std::strcpy(conn->user, "olduser");
        std::strcpy(conn->passwd, "oldpass");
        EXPECT_EQ(driver.fn().SetConnectionInfo(conn.get(), c.user, c.userlen, c.passwd, c.passwdlen), c.result)
            << c.name;
        EXPECT_EQ(std::string(conn->user), c.user_after) << c.name;
        EXPECT_EQ(std::string(conn->passwd), c.passwd_after) << c.name;
        if (c.result == CLI_ERROR) {
            EXPECT_STREQ(conn->errinfo.sqlstate, "08001") << c.name;
            EXPECT_EQ(conn->errinfo.nativeerr, 0) << c.name;
        }
    }
}

TEST(ConnectionInfo, SuccessLeavesAnEarlierReport) {
    kxtest::Driver driver(kxtest::context_variant());
    auto conn = kxtest::connection(nullptr, 0, "", "");
    ASSERT_EQ(driver.fn().SetConnectionInfo(conn.get(), k33.c_str(), CLI_NTS, nullptr, 0), CLI_ERROR);
    const std::string message = conn->errinfo.message;
    ASSERT_EQ(driver.fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS), CLI_SUCCESS);
    EXPECT_STREQ(conn->errinfo.sqlstate, "08001");
    EXPECT_EQ(message, conn->errinfo.message);
}

}  // namespace
