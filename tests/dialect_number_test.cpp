// NUMBER text, NUMBER(p,s) fitting, reading numbers from text and TO_CHAR models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ora_number.h"
#include "ora_number_format.h"

namespace sqlrt {
namespace {

std::string text_of(double v) {
    char buf[64];
    const size_t n = format_number(v, buf, sizeof buf);
    return std::string(buf, n);
}

std::string text_of(int64_t v) {
    char buf[32];
    const size_t n = format_number(v, buf, sizeof buf);
    return std::string(buf, n);
}

TEST(NumberText, WritesNumbersTheOracleWay) {
    struct Case {
        double v;
        const char *expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.5, ".5"},
        {-0.25, "-.25"},
        {100, "100"},
        {1e20, "100000000000000000000"},
        {123.456, "123.456"},
        {-12.25, "-12.25"},
        {0.1 + 0.2, ".3"},  // 15 significant digits
        {1.0 / 3, ".333333333333333"},
        {2.0 / 3, ".666666666666667"},
        {123456789012345678.0, "123456789012346000"},
        {0.000001, ".000001"},
        {1e39, "1000000000000000000000000000000000000000"},
        {1e40, "1.0E+40"},
        {-1.5e100, "-1.5E+100"},
        {1e-38, ".00000000000000000000000000000000000001"},
        {1.25e-50, "1.25E-50"},
        {std::numeric_limits<double>::infinity(), "Inf"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.expected, text_of(c.v)) << c.v;
}

TEST(NumberText, WritesIntegers) {
    EXPECT_EQ("0", text_of(int64_t{0}));
    EXPECT_EQ("-42", text_of(int64_t{-42}));
    EXPECT_EQ("9223372036854775807", text_of(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ("-9223372036854775808", text_of(std::numeric_limits<int64_t>::min()));
}

// Every double reads as its 15 significant digits: the shortest text of
// most values and the rounded digits of the others agree with printf's.
TEST(NumberText, FifteenSignificantDigitsOfEveryDouble) {
    std::vector<double> values;
    uint64_t bits = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && v != 0) values.push_back(v);
        values.push_back(static_cast<double>(static_cast<int64_t>(bits >> 20)) / 100.0);  // amounts
        values.push_back(static_cast<double>(bits % 1000000) * 1.25e-3);
        values.push_back(1.0 / static_cast<double>(bits % 997 + 3));  // 16 and 17 digits
    }
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14e", v);
        const std::string text = text_of(v);
        ASSERT_EQ(std::strtod(expected, nullptr), std::strtod(text.c_str(), nullptr)) << expected << " " << text;
    }
}

TEST(NumberText, SmallBufferGetsPrefixAndFullLength) {
    char buf[6];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(7u, format_number(-12.125, buf, 3));
    EXPECT_EQ("-12###", std::string(buf, sizeof buf));
    EXPECT_EQ(7u, format_number(-12.125, nullptr, 0));
}

TEST(NumberFit, RoundsAndRefusesLikeNumberPS) {
    struct Case {
        double v;
        int p, s;
        int32_t rc;
        double stored;
    } cases[] = {
        {123.456, 5, 2, 0, 123.46},
        {2.675, 5, 2, 0, 2.68},  // decimal rounding, not binary
        {-2.675, 5, 2, 0, -2.68},
        {0.5, 1, 0, 0, 1},  // half away from zero
        {-0.5, 1, 0, 0, -1},
        {1.5, 1, 0, 0, 2},
        {2.5, 1, 0, 0, 3},
        {999.994, 5, 2, 0, 999.99},
        {999.995, 5, 2, -1438, 0},  // rounds up to 1000.00
        {1000, 5, 2, -1438, 0},
        {-999.99, 5, 2, 0, -999.99},
        {0.00012, 2, 5, 0, 0.00012},  // scale above precision: below 10^-3
        {0.000125, 2, 5, 0, 0.00013},
        {0.001, 2, 5, -1438, 0},
        {0.00099, 2, 5, 0, 0.00099},
        {0.000004, 2, 5, 0, 0},
        {12345, 5, -2, 0, 12300},  // negative scale rounds to hundreds
        {12355, 4, -1, 0, 12360},
        {12355, 3, -1, -1438, 0},  // five digits before the point, NUMBER(3,-1) keeps four
        {12355, 3, -2, 0, 12400},
        {49, 2, -2, 0, 0},
        {50, 2, -2, 0, 100},
        {1e40, 38, 0, -1438, 0},
        {1.5e300, 0, -127, 0, 1.5e300},  // bare NUMBER
        {1.23456, 126, -127, 0, 1.23456},  // FLOAT
    };
    for (const Case &c : cases) {
        double stored = -1;
        const int32_t rc = fit_number(c.v, c.p, c.s, &stored);
        EXPECT_EQ(c.rc, rc) << c.v << " NUMBER(" << c.p << "," << c.s << ")";
        if (rc == 0) {
            EXPECT_DOUBLE_EQ(c.stored, stored) << c.v << " NUMBER(" << c.p << "," << c.s << ")";
        }
    }
    double stored;
    EXPECT_EQ(-1438, fit_number(std::nan(""), 5, 2, &stored));
}

TEST(NumberFit, IntegersExactOverTheirRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t v;
        int p, s;
        int32_t rc;
        int64_t stored;
    } cases[] = {
        {99999, 5, 0, 0, 99999},
        {100000, 5, 0, -1438, 0},
        {-99999, 5, 0, 0, -99999},
        {999, 5, 2, 0, 999},
        {1000, 5, 2, -1438, 0},
        {1, 2, 5, -1438, 0},
        {12345, 5, -2, 0, 12300},
        {-12350, 5, -2, 0, -12400},
        {123456789012345678, 18, 0, 0, 123456789012345678},
        {kMax, 38, 0, 0, kMax},
        {kMin, 38, 0, 0, kMin},
        {kMax, 38, -1, -1438, 0},  // would round past int64
        {kMin, 38, -3, -1438, 0},
        {7, 38, -25, 0, 0},
    };
    for (const Case &c : cases) {
        int64_t stored = -1;
        const int32_t rc = fit_integer(c.v, c.p, c.s, &stored);
        EXPECT_EQ(c.rc, rc) << c.v << " NUMBER(" << c.p << "," << c.s << ")";
        if (rc == 0) {
            EXPECT_EQ(c.stored, stored) << c.v;
        }
    }
}

// Oracle rounds to 38 digits and to the scale; what the engine would then
// round is refused.
TEST(NumberStore, StoresExactlyOrRefuses) {
    constexpr int kBare = -127;
    struct Case {
        const char *text;
        int p, s;
        const char *expected;  // "i <integer>", "r <15 digits>" or the error
    } cases[] = {
        {"123456789012345678", 0, kBare, "i 123456789012345678"},
        {"-9223372036854775808", 0, kBare, "i -9223372036854775808"},
        {"9223372036854775808", 0, kBare, "-1426"},
        {"12345678901234567890", 20, 0, "-1426"},
        {"100000000000000000000", 0, kBare, "r 1e+20"},
        {"0.123456789012345", 0, kBare, "r 0.123456789012345"},
        {"0.1234567890123456", 0, kBare, "-1426"},
        {"1.000000000000000000000000000000000000001", 0, kBare, "i 1"},  // 40 digits: Oracle keeps 38
        {"  -00012.50e1 ", 0, kBare, "i -125"},
        {"1.2345678901234567890", 5, 2, "r 1.23"},
        {"999.995", 5, 2, "-1438"},
        {"9.999999999999999999999", 38, 0, "i 10"},
        {"12355", 3, -1, "-1438"},
        {"12345", 5, -2, "i 12300"},
        {"9.99e125", 0, kBare, "r 9.99e+125"},
        {"9.999999999999999999999999999999999999999e125", 0, kBare, "-1426"},  // rounds up to 1E126
        {"1e126", 38, 0, "-1426"},
        {"1e-130", 0, kBare, "r 1e-130"},
        {"1e-131", 0, kBare, "i 0"},
        {"1e99999999999", 0, kBare, "-1426"},
        {"-0.0", 0, kBare, "i 0"},
        {"1,5", 0, kBare, "-1722"},
        {"1e", 0, kBare, "-1722"},
        {".", 0, kBare, "-1722"},
    };
    for (const Case &c : cases) {
        ParsedNumber n;
        const int32_t rc = store_number(c.text, c.p, c.s, &n);
        char got[64];
        if (rc != 0)
            std::snprintf(got, sizeof got, "%d", rc);
        else if (n.is_integer)
            std::snprintf(got, sizeof got, "i %lld", static_cast<long long>(n.integer));
        else
            std::snprintf(got, sizeof got, "r %.15g", n.real);
        EXPECT_STREQ(c.expected, got) << c.text << " NUMBER(" << c.p << "," << c.s << ")";
    }
    // A double stands for its 15 digits; beyond the range it is refused.
    ParsedNumber n;
    ASSERT_EQ(0, store_number(0.1 + 0.2, 0, kBare, &n));
    EXPECT_EQ(0.3, n.real);
    EXPECT_EQ(-1426, store_number(std::numeric_limits<double>::infinity(), 0, kBare, &n));
    EXPECT_EQ(-1426, store_number(-1e126, 0, kBare, &n));
}

TEST(NumberStore, LiteralsTheEngineReadsExactly) {
    for (const char *ok : {"0", "9223372036854775807", "123456789012345.0", "1e125", "0.000123456789012345",
                           "100000000000000000000000"})
        EXPECT_EQ(0, check_number_literal(ok)) << ok;
    for (const char *refused : {"9223372036854775808", "12345678901234567.0", "0.1234567890123456", "1e126",
                                "1.7976931348623157e308"})
        EXPECT_EQ(-1426, check_number_literal(refused)) << refused;
}

TEST(NumberParse, ReadsOracleNumberText) {
    struct Case {
        const char *text;
        bool ok;
        bool is_integer;
        double value;
    } cases[] = {
        {"12", true, true, 12},
        {" -12 ", true, true, -12},
        {"+7", true, true, 7},
        {"12.5", true, false, 12.5},
        {".5", true, false, 0.5},
        {"-.5", true, false, -0.5},
        {"5.", true, false, 5},
        {"1e3", true, false, 1000},
        {"1.5E-2", true, false, 0.015},
        {"-9223372036854775808", true, true, -9223372036854775808.0},
        {"9223372036854775808", true, false, 9223372036854775808.0},
        {"", false, false, 0},
        {" ", false, false, 0},
        {"abc", false, false, 0},
        {"1,5", false, false, 0},
        {"1e", false, false, 0},
        {"--1", false, false, 0},
        {".", false, false, 0},
        {"0x10", false, false, 0},
        {"inf", false, false, 0},
        {"1 2", false, false, 0},
    };
    for (const Case &c : cases) {
        ParsedNumber n;
        ASSERT_EQ(c.ok, parse_number(c.text, &n)) << '"' << c.text << '"';
        if (!c.ok) continue;
        EXPECT_EQ(c.is_integer, n.is_integer) << c.text;
        EXPECT_DOUBLE_EQ(c.value, n.is_integer ? static_cast<double>(n.integer) : n.real) << c.text;
    }
}

TEST(NumberModel, FormatsWithToCharModels) {
    struct Case {
        double v;
        const char *model;
        const char *expected;
    } cases[] = {
        {12.5, "999.99", "  12.50"},  // one more character than the model: the sign's
        {-12.5, "999.99", " -12.50"},
        {0.5, "999.99", "    .50"},
        {0.5, "990.99", "   0.50"},
        {12.5, "FM999.99", "12.5"},
        {12.5, "FM999.00", "12.50"},
        {12, "FM999.99", "12."},
        {1234.567, "9,999.99", " 1,234.57"},
        {123, "9,999", "   123"},
        {0, "999", "   0"},
        {42, "00000", " 00042"},
        {1234, "999", "####"},
        {-5, "S999", "  -5"},
        {5, "S999", "  +5"},
        {-5, "999MI", "  5-"},
        {5, "FM999MI", "5"},
        {5, "$999", "   $5"},
        {-2.675, "FM9.99", "-2.68"},
    };
    for (const Case &c : cases) {
        ParsedNumber n;
        n.real = c.v;
        std::string out;
        ASSERT_EQ(0, format_number_model(n, c.model, &out)) << c.model;
        EXPECT_EQ(c.expected, out) << c.v << " " << c.model;
    }
    ParsedNumber n;
    std::string out;
    EXPECT_EQ(-1481, format_number_model(n, "99X9", &out));
    EXPECT_EQ(-1481, format_number_model(n, "", &out));
}

}  // namespace
}  // namespace sqlrt
