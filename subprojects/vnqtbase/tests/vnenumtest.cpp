/*
 * Checks that enum values convert to and from their exact names and that bad input throws.
 */
#include "archivetesttypes.hpp"

#include <gtest/gtest.h>

namespace {

using archivetest::Color;

TEST(VnEnum, NamesAreExactAndFailuresSayWhy)
{
    EXPECT_EQ(vnenum::fromString<Color>("green"), Color::green);
    EXPECT_EQ(vnenum::toString(Color::white), "white");
    // Case matters: "green" converts above, "Green" must throw; catching by hand lets the message
    // be compared too.
    try {
        (void)vnenum::fromString<Color>("Green");
        ADD_FAILURE() << "no error";
    } catch (const VNexception &e) {
        EXPECT_EQ(e.what(), "Bad string for enum conversion: Green");
    }
    EXPECT_THROW((void)vnenum::toString(static_cast<Color>(3)), vnenum::BadValue);
}

} // namespace
