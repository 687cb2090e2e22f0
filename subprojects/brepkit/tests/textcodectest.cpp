// The byte block shared by the B-rep and solid text forms: every length round-trips
// (all three padding cases), malformed text is refused, and the checksum is FNV-1a 64.

#include <textcodec.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace brepkit::Internal;

TEST(brepkitTextCodec, EveryLengthRoundTrips)
{
    std::string bytes;
    for (int n = 0; n < 10; ++n) {
        const std::string text = encodeBase64(bytes);
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        std::string back;
        ASSERT_TRUE(appendBase64(text, back)) << text;
        EXPECT_EQ(back, bytes) << text;
        bytes += static_cast<char>(0xF0 + n * 7); // high bytes and zero bits alike
    }
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("M"), "TQ==");
}

TEST(brepkitTextCodec, MalformedTextIsRefused)
{
    struct Case {
        const char *name;
        const char *text;
    };
    for (const Case &c : {Case{"not whole groups", "TWF"}, Case{"padding before the end", "TQ==TWFu"},
                          Case{"padding first in a group", "T==="}, Case{"outside the alphabet", "TW-u"},
                          Case{"line break inside", "TW\nuTWFu"}, Case{"data after padding", "TQ=u"}}) {
        std::string out;
        EXPECT_FALSE(appendBase64(c.text, out)) << c.name;
    }
}

TEST(brepkitTextCodec, ChecksumIsFnv1a64)
{
    EXPECT_EQ(checksumText(""), "cbf29ce484222325");
    EXPECT_EQ(checksumText("a"), "af63dc4c8601ec8c");
    EXPECT_NE(checksumText("ab"), checksumText("ba"));
}

} // namespace
