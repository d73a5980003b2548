// How driver-detected errors render the host's message texts.  This test
// stands in for the host's CLIErrorMsg, so it chooses the texts.
#include <cstring>
#include <string>

#include "driver_fixture.h"

namespace {
const char *g_text = "";
int g_asked = -1;
}  // namespace

extern "C" const char *CLIErrorMsg(int n) {
    g_asked = n;
    return g_text;
}

namespace {

class MessageFormat : public testing::Test {
protected:
    kxtest::Driver driver{kxtest::context_variant()};
    kxtest::Record<CLIConnection> conn = kxtest::connection(nullptr, 0, "db", "");
    kxtest::Record<CLIStatement> stmt = kxtest::statement(conn.get(), 0, "");

    // Host message 15 with the argument "Option" (an invalid release option).
    std::string with_argument(const char *text) {
        g_text = text;
        EXPECT_EQ(driver.fn().FreeStmt(stmt.get(), 9), CLI_ERROR);
        EXPECT_EQ(g_asked, 15);
        EXPECT_STREQ(stmt->errinfo.sqlstate, "S1009");
        return stmt->errinfo.message;
    }
    // Host message 15 without argument (a user name over 32 characters).
    std::string without_argument(const char *text) {
        g_text = text;
        EXPECT_EQ(driver.fn().SetConnectionInfo(conn.get(), "123456789012345678901234567890123", CLI_NTS, nullptr, 0),
                  CLI_ERROR);
        EXPECT_EQ(g_asked, 15);
        EXPECT_STREQ(conn->errinfo.sqlstate, "08001");
        return conn->errinfo.message;
    }
};

TEST_F(MessageFormat, ArgumentFillsTheFirstPlaceholderOnly) {
    const struct {
        const char *text;
        const char *with;
        const char *without;
    } cases[] = {
        {"Invalid value (%s)", "Invalid value (Option)", "Invalid value ()"},
        {"%s", "Option", ""},
        {"a %s b %s c", "a Option b %s c", "a  b %s c"},
        {"100%% sure: %s", "100% sure: Option", "100% sure: "},
        {"%d %x %n %s %c", "%d %x %n Option %c", "%d %x %n  %c"},
        {"trailing %", "trailing %", "trailing %"},
        {"no placeholder", "no placeholder", "no placeholder"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(with_argument(c.text), c.with) << c.text;
        EXPECT_EQ(without_argument(c.text), c.without) << c.text;
    }
}

TEST_F(MessageFormat, LongTextIsCutAndNullIsEmpty) {
    const std::string long_text(600, 'm');
    EXPECT_EQ(with_argument(long_text.c_str()), std::string(515, 'm'));
    const std::string long_tail = std::string(510, 'm') + "%s";
    EXPECT_EQ(with_argument(long_tail.c_str()), std::string(510, 'm') + "Optio");
    EXPECT_EQ(with_argument(nullptr), "");
}

TEST_F(MessageFormat, DriverErrorClearsBothNumberWordsAndKeepsRowcount) {
    stmt->errinfo.nativeerr = -942;
    stmt->errinfo.nativeaux = 12;
    stmt->errinfo.rowcount = 44;
    with_argument("x %s");
    EXPECT_EQ(stmt->errinfo.nativeerr, 0);
    EXPECT_EQ(stmt->errinfo.nativeaux, 0);
    EXPECT_EQ(stmt->errinfo.rowcount, 44);
}

}  // namespace
