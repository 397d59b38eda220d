#include "runtime/whole_number.h"

#include <gtest/gtest.h>

#include "run_error_matchers.h"

namespace kestrix {
namespace {

TEST(WholeNumberTest, RoundsHalfToEven) {
  struct Case {
    double value;
    int expected;
  } cases[] = {
      {2.5, 2},  {3.5, 4},  {3.6, 4},         {-2.5, -2},       {-3.5, -4},
      {0.49, 0}, {-0.5, 0}, {32767.4, 32767}, {-32768, -32768}, {1.5, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToInt16(c.value), c.expected) << "value: " << c.value;
    EXPECT_EQ(ToInt32(c.value), c.expected) << "value: " << c.value;
  }
  EXPECT_EQ(ToInt32(2147483647.4), 2147483647);
}

TEST(WholeNumberTest, OverflowInsteadOfWrapping) {
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(32767.5); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(-32768.6); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(40000); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt32(2147483647.5); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt32(-2147483649.0); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(0.0 / 0.0); }), 6);
}

TEST(RunErrorTest, GroupScopeRestoresTheCallersGroup) {
  SetGroup(300);
  RunError error = RunErrorOf([] {
    GroupScope inner(16000);
    Raise(5);
  });
  EXPECT_EQ(error.number, 5);
  EXPECT_EQ(error.group, 16000);
  EXPECT_EQ(CurrentGroup(), 300);
  SetGroup(0);
}

}  // namespace
}  // namespace kestrix
