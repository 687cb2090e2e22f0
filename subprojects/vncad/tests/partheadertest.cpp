// The names older documents store their features under are registered in every program
// that includes the part's header, although nothing here refers to the unit that registers
// them.

#include "vncad/part.hpp"

#include "bindingnames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

TEST(PartHeader, BringsTheNamesOfOlderFeatures)
{
    const std::vector<std::string> names{"vncad::Beading", "vncad::Protrusion", "vncad::Sheet"};
    for (const char *archive : {"binary", "portable binary", "XML"}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(bindingnames::readable(archive), names);
    }
}
