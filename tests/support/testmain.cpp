#include "testsupport.hpp"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    (void)zorvtest::testHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
