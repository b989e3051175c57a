// The internal check stays on in a build that defines NDEBUG, as the shipped build does:
// this unit is compiled with the shipped build's optimisation and NDEBUG.

#include "Logging.h"

#include <gtest/gtest.h>

#ifndef NDEBUG
#error "this unit must be compiled as the shipped build compiles, with NDEBUG"
#endif

namespace {

int Checked(int value)
{
    LOG_ASSERT(value > 0);
    LOG_ASSERT_MSG(value < 100, "value out of range");
    return value * 2;
}

TEST(AssertReleaseDeathTest, FailedChecksEndTheProcessWithTheirLine)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EQ(84, Checked(42));
    EXPECT_DEATH(Checked(0), "\\[FATAL\\] Assertion failed: value > 0, file .*AssertReleaseTest.cpp, line [0-9]+");
    EXPECT_DEATH(Checked(100), "\\[FATAL\\] Assertion failed: value < 100, file .*, line [0-9]+: value out of range");
}

}  // namespace
