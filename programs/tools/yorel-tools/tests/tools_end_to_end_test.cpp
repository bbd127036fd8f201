#include <gtest/gtest.h>
TEST(Placeholder, Later) { GTEST_SKIP(); }
