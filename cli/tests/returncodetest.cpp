/*
 * Checks how a set of return codes turns into a process exit status and into the help text. A
 * table of sets runs through exitCodeFromReturnCodes, and single tests cover adding a code twice
 * and the help lines. Success has a place in the set but adds nothing to the status.
 */
#include "returncode.hpp"

#include <gtest/gtest.h>

namespace {

using RC = ReturnCode;

struct ExitCase
{
    const char *name;
    ReturnCodes codes;
    int status;
};

class ExitStatus : public ::testing::TestWithParam<ExitCase>
{
};

TEST_P(ExitStatus, IsTheOrOfTheCollectedBits)
{
    EXPECT_EQ(exitCodeFromReturnCodes(GetParam().codes), GetParam().status);
}

// Each status is the OR of its codes' bits: a network error (0x02) and a script error (0x04) give
// 0x06. Success next to an error leaves the error's bit as it is.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExitStatus,
    ::testing::Values(ExitCase{"Empty", {}, 0}, ExitCase{"SuccessOnly", {RC::success}, 0},
                      ExitCase{"CommandLine", {RC::commandLineError}, 0x01},
                      ExitCase{"NetworkAndScript", {RC::networkError, RC::scriptError}, 0x06},
                      ExitCase{"File", {RC::fileError}, 0x08}, ExitCase{"Internal", {RC::internalError}, 0x10},
                      ExitCase{"Unspecified", {RC::unspecifiedError, RC::success}, 0x20},
                      ExitCase{"All", {RC::success, RC::commandLineError, RC::networkError, RC::scriptError,
                                       RC::fileError, RC::internalError, RC::unspecifiedError},
                               0x3F}),
    [](const auto &info) { return info.param.name; });

TEST(ReturnCodes, AddingTwiceChangesNothing)
{
    ReturnCodes codes{RC::scriptError};
    codes.add(RC::scriptError);
    EXPECT_EQ(exitCodeFromReturnCodes(codes), 0x04);
    // scriptError has ordinal 3, so the word is 1 << 3 = 0x08, while its exit status is one place
    // lower, 0x04.
    EXPECT_EQ(codes.word(), 0x08u) << "the set itself holds bit i for ordinal i";
}

TEST(ReturnCodes, HelpLines)
{
    EXPECT_EQ(returnCodesHelpText().toStdString(), "\t0x00  Success\n"
                                                   "\t0x01  Error parsing command line options\n"
                                                   "\t0x02  Network related error\n"
                                                   "\t0x04  Error occured in script evaluation\n"
                                                   "\t0x08  File not found / readable\n"
                                                   "\t0x10  Internal error\n"
                                                   "\t0x20  Unspecified error\n");
}

} // namespace
