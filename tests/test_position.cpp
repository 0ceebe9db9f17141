#include <gtest/gtest.h>
TEST(Smoke, Builds2) { SUCCEED(); }
