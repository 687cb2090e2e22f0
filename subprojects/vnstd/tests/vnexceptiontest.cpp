/*
 * Checks which handlers catch the exceptions and what message they carry.
 */
#include "vnstd/vnexception.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(VNexception, IsNotCaughtAsStandardException)
{
    bool caughtAsStd = false;
    bool caughtAsOwn = false;
    try {
        // Were the type derived from std::exception, the inner handler would take it and the outer
        // one would never run.
        try {
            throw VNCerealException("Stack empty");
        } catch (const std::exception &) {
            caughtAsStd = true;
        }
    } catch (const VNexception &e) {
        caughtAsOwn = true;
        EXPECT_EQ(e.what(), "Stack empty");
    }
    EXPECT_FALSE(caughtAsStd);
    EXPECT_TRUE(caughtAsOwn);
}

TEST(VNexception, DefaultMessageIsEmpty)
{
    EXPECT_EQ(VNexception().what(), "");
}

} // namespace
