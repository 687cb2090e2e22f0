// The byte block shared by the B-rep and solid text forms: every length round-trips
// (all three padding cases), malformed text is refused, and the checksum is FNV-1a 64.

#include "textcodec.hpp"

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
        std::string back = "head";
        ASSERT_TRUE(appendBase64(text, back)) << text;
        EXPECT_EQ(back, "head" + bytes) << text;
        bytes += static_cast<char>(0xF0 + n * 7); // high bytes and zero bits alike
    }
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("M"), "TQ==");
}

// Lines of 76 characters, the last one shorter, each ended by a line break; appended after
// what the text already holds. Sizes around one line's 57 bytes cover every break case.
TEST(brepkitTextCodec, LinesSplitTheEncodingEvery76Characters)
{
    for (const std::size_t n : {0, 1, 56, 57, 58, 114, 115, 200}) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i) {
            bytes += static_cast<char>(i * 37 + 11);
        }
        const std::string flat = encodeBase64(bytes);
        std::string expected = "head\n";
        for (std::size_t i = 0; i < flat.size(); i += base64LineLength) {
            expected += flat.substr(i, base64LineLength) + '\n';
        }
        std::string text = "head\n";
        appendBase64Lines(bytes, text);
        EXPECT_EQ(text, expected) << n << " bytes";
    }
}

TEST(brepkitTextCodec, MalformedTextIsRefused)
{
    struct Case {
        const char *name;
        const char *text;
    };
    for (const Case &c : {Case{"not whole groups", "TWF"}, Case{"padding before the end", "TQ==TWFu"},
                          Case{"padding first in a group", "T==="}, Case{"outside the alphabet", "TW-u"},
                          Case{"outside the alphabet in an inner group", "TWF-TWFu"},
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
