#include "platform/core/CompactFunction.h"

#include <gtest/gtest.h>

#include <functional>

namespace zel {
namespace {

// Behaves as the std::function it holds: empty from nullptr or an empty std::function, called with
// its arguments, copied by value (a copy keeps its own state), and an empty one throws when called.
TEST(CompactFunctionTest, BehavesAsTheStdFunctionItHolds) {
  TCompactFunction<int(int)> none;
  EXPECT_FALSE(none);
  EXPECT_THROW(none(1), std::bad_function_call);
  none = std::function<int(int)>();
  EXPECT_FALSE(none);

  int calls = 0;
  TCompactFunction<int(int)> twice = [&calls](int x) {
    ++calls;
    return 2 * x;
  };
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice(21), 42);

  TCompactFunction<int(int)> copy = twice;
  twice = nullptr;
  EXPECT_FALSE(twice);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy(2), 4);

  TCompactFunction<int(int)> moved = std::move(copy);
  EXPECT_EQ(moved(1), 2);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace zel
