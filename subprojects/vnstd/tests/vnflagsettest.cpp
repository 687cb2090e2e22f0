/*
 * Checks that ordinal n sets bit n and that iteration ascends whatever order the members were
 * given in.
 */
#include "vnstd/vnflagset.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum class Colour { red, green, blue };

TEST(VNflagSet, OneBitPerOrdinalAndAscendingIteration)
{
    VNflagSet<Colour> set{Colour::blue, Colour::red};
    // blue has ordinal 2 and red 0, so the word is 4 + 1 = 5.
    EXPECT_EQ(set.word(), 0b101u);
    set.add(Colour::blue);
    EXPECT_EQ(set.word(), 0b101u) << "adding a member again changes nothing";

    std::vector<Colour> visited;
    set.forEach([&](Colour c) { visited.push_back(c); });
    EXPECT_EQ(visited, (std::vector<Colour>{Colour::red, Colour::blue}));

    EXPECT_EQ((set | VNflagSet<Colour>{Colour::green}).word(), 0b111u);
    EXPECT_TRUE(VNflagSet<Colour>{}.empty());
}

} // namespace
