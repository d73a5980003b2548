// ORASetErrorInfo: Oracle error numbers to SQLSTATEs, and the two fallbacks.
#include <cstring>

#include "driver_fixture.h"

namespace {

struct ErrEntry {
    int32_t errnum;
    const char *sqlstate;
};

class ErrorMapping : public testing::Test {
protected:
    kxtest::Driver driver{kxtest::context_variant()};

    std::string map(int32_t errnum, const char *before = "xxxxx") {
        CLIErrorInfo info{};
        std::strcpy(info.sqlstate, before);
        std::strcpy(info.message, "text");
        info.nativeerr = errnum;
        info.nativeaux = 7;
        info.rowcount = 3;
        driver.fn().SetErrorInfo(&info);
        EXPECT_EQ(info.nativeerr, errnum);  // only sqlstate changes
        EXPECT_EQ(info.nativeaux, 7);
        EXPECT_EQ(info.rowcount, 3);
        EXPECT_STREQ(info.message, "text");
        return info.sqlstate;
    }
};

TEST_F(ErrorMapping, EveryTableEntryRoundTrips) {
    const auto *table = static_cast<const ErrEntry *>(driver.symbol("ORAErr"));
    const auto *count = static_cast<const int32_t *>(driver.symbol("ORAerrnum"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(*count, 138);
    EXPECT_EQ(table[138].errnum, 0);
    EXPECT_EQ(table[138].sqlstate, nullptr);
    for (int i = 0; i < *count; ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].errnum, table[i].errnum) << "sorted at " << i;
        }
        EXPECT_EQ(map(table[i].errnum), table[i].sqlstate) << table[i].errnum;
    }
}

TEST_F(ErrorMapping, KnownNumbers) {
    const std::pair<int32_t, const char *> cases[] = {
        {-955, "S0001"}, {-942, "S0002"}, {-1, "23000"},    {-1797, "37000"}, {-1403, "02000"},
        {-1012, "08003"}, {-1476, "22012"}, {-1406, "22001"}, {-1731, "21S02"}, {-1460, "22005"},
    };
    for (const auto &[errnum, sqlstate] : cases) EXPECT_EQ(map(errnum), sqlstate) << errnum;
}

TEST_F(ErrorMapping, NumbersOutsideTheTableGetTheFallback) {
    const int32_t outside[] = {-999, -1798, -2, -1000000, 1403, 100, 1};
    {
        kxtest::ScopedEnv unset("KYTSQLOLDERROR", nullptr);
        for (int32_t errnum : outside) EXPECT_EQ(map(errnum), "HYZZZ") << errnum;
    }
    for (const char *value : {"1", ""}) {
        kxtest::ScopedEnv set("KYTSQLOLDERROR", value);
        for (int32_t errnum : outside) EXPECT_EQ(map(errnum), "SZZZZ") << errnum << " with '" << value << "'";
    }
}

TEST_F(ErrorMapping, DriverDetectedErrorKeepsItsLiteral) {
    EXPECT_EQ(map(0, "HZ180"), "HZ180");
    EXPECT_EQ(map(0, "abcde"), "abcde");
}

}  // namespace
