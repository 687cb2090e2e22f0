/*
 * Checks that toString() and toQString() give a version as the same three decimal numbers joined
 * by dots, for this build and for values at the limits.
 */
#include "zorvbackend/programversion.hpp"

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    // Becomes part of the test's name, so it has to be unique and free of spaces and punctuation.
    const char *name;
    zorv::ProgramVersion version;
    const char *text;
};

class ProgramVersionText : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ProgramVersionText, BothFormsGiveTheSameDecimalText)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.version.toString(), c.text);
    EXPECT_EQ(c.version.toQString().toStdString(), c.text);
}

// The text of ThisBuild is written out and has to be changed together with zorv::programVersion.
INSTANTIATE_TEST_SUITE_P(Versions, ProgramVersionText,
                         ::testing::Values(VersionCase{"ThisBuild", zorv::programVersion, "1.16.3"},
                                           VersionCase{"Zero", {0, 0, 0}, "0.0.0"},
                                           VersionCase{"TwoDigitMajor", {10, 2, 0}, "10.2.0"},
                                           VersionCase{"LargestMembersAreUnsigned",
                                                       {4294967295u, 4294967295u, 4294967295u},
                                                       "4294967295.4294967295.4294967295"}),
                         [](const auto &info) { return info.param.name; });

} // namespace
