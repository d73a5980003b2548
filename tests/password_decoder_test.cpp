// The decoder of encoded passwords, against an encoder of the test support.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx_Decode.h"
#include "password_encoder.h"

namespace {

using kxtest::encode_password;

char symbol(unsigned value) { return kxtest::password_symbol(value); }

// One buffer for every decoding of these tests, so that a decoding shows
// what it leaves of the one before.
char g_decoded[KX_DECODED_PASSWORD_SIZE];
const char *decode(const char *encoded) { return SQLPasswdDecode(encoded, g_decoded, sizeof g_decoded); }

TEST(PasswordDecoder, RoundTrips) {
    for (const std::string &plain : {std::string("tig"), std::string("tiger!"), std::string("secret-password-of-25byte"), std::string(24, 'x')}) {
        const std::string encoded = encode_password(plain);
        const char *decoded = decode(encoded.c_str());
        ASSERT_NE(decoded, nullptr) << plain;
        EXPECT_STREQ(decoded, plain.c_str());  // zero padding decodes to NUL bytes
    }
}

TEST(PasswordDecoder, FourSymbolsPerThreeBytes) {
    const std::string encoded = encode_password("abcdef");  // 8 symbols
    ASSERT_EQ(encoded.size(), 8u);
    const char *decoded = decode(encoded.c_str());
    ASSERT_NE(decoded, nullptr);
    EXPECT_STREQ(decoded, "abcdef");
}

TEST(PasswordDecoder, ShortLastGroupGivesAllOnes) {
    const std::string encoded = encode_password("abc") + symbol(5);  // 5 symbols
    const char *decoded = decode(encoded.c_str());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(std::strlen(decoded), 6u);
    EXPECT_EQ(std::string(decoded, 3), "abc");
    for (int i = 3; i < 6; ++i) EXPECT_EQ(static_cast<unsigned char>(decoded[i]), 0xFF);
}

TEST(PasswordDecoder, EmptyAndUnusableInputsGiveTheEmptyString) {
    const char *decoded = decode(encode_password("abcdef").c_str());
    ASSERT_NE(decoded, nullptr);

    EXPECT_STREQ(decode(nullptr), "");
    const std::string too_long(256, symbol(1));
    EXPECT_STREQ(decode(too_long.c_str()), "");

    const char *empty = decode("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(empty[1], '\0');  // the whole result is cleared
    EXPECT_EQ(empty[5], '\0');
}

TEST(PasswordDecoder, ByteOutsideTheAlphabetGivesNull) {
    const std::string good = encode_password("abcdef");
    for (const char bad : {'\x01', '\x7F', '\x80', '\xC1', '\xFF', '-', ' '}) {
        for (size_t position : {size_t{0}, size_t{3}, good.size() - 1}) {
            std::string text = good;
            text[position] = bad;
            if (bad == symbol(62) || bad == symbol(63)) continue;  // '+' and '/' are symbols
            EXPECT_EQ(decode(text.c_str()), nullptr) << int(static_cast<unsigned char>(bad)) << " at " << position;
        }
    }
}

// A smaller buffer takes the whole groups that fit before the NUL; none at all
// gives NULL.
TEST(PasswordDecoder, SmallBufferTakesWholeGroups) {
    const std::string encoded = encode_password("abcdefghi");
    char small[8];
    std::memset(small, 'z', sizeof small);
    ASSERT_EQ(SQLPasswdDecode(encoded.c_str(), small, sizeof small), small);
    EXPECT_STREQ(small, "abcdef");
    EXPECT_EQ(SQLPasswdDecode(encoded.c_str(), small, 0), nullptr);
}

// Inputs of 169 to 255 symbols decode past 128 bytes: the result must hold them.
TEST(PasswordDecoder, LongestAcceptedInputsFit) {
    for (size_t symbols : {size_t{168}, size_t{169}, size_t{200}, size_t{252}, size_t{255}}) {
        std::string text;
        for (size_t i = 0; i < symbols; ++i) text += symbol(static_cast<unsigned>(1 + i % 60));
        const char *decoded = decode(text.c_str());
        ASSERT_NE(decoded, nullptr) << symbols;
        EXPECT_EQ(std::strlen(decoded), (symbols + 3) / 4 * 3) << symbols;
    }
}

}  // namespace
