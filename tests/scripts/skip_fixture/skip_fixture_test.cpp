// Tests for skip_switch_test.sh: one passes, one skips as a test without its
// server does.

#include <gtest/gtest.h>

TEST(Fixture, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Fixture, SkipsWithoutItsServer) { GTEST_SKIP() << "no server"; }
