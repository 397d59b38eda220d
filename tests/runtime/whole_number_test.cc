/*
 * Checks that conversions to 16 and 32 bits round first and then raise error 6 when the result
 * does not fit. The static assertions check the argument types of run errors while compiling, and
 * the last test follows one error through two nested group scopes.
 */
#include "runtime/whole_number.h"

#include <gtest/gtest.h>

#include <type_traits>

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
  // The fraction is rounded away before the range is checked, so this value still fits.
  EXPECT_EQ(ToInt32(2147483647.4), 2147483647);
}

TEST(WholeNumberTest, OverflowInsteadOfWrapping) {
  // The tie goes to the even neighbour 32768, one past the largest 16-bit value.
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(32767.5); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(-32768.6); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(40000); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt32(2147483647.5); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { ToInt32(-2147483649.0); }), 6);
  // A NaN makes every ordered comparison false, so testing only for too large or too small would
  // let it through.
  EXPECT_EQ(ErrorRaisedBy([] { ToInt16(0.0 / 0.0); }), 6);
}

// An error number and a statement group are of two types, and neither is
// a bare int: a call that swaps them, or passes a plain number, does not
// compile.
template <typename Number>
constexpr bool kRaisable = requires(Number number) {
  // The argument's type is a template parameter, so a call that does not fit makes the constant
  // false instead of stopping the build.
  Raise(number);
};
template <typename Group>
constexpr bool kSettable = requires(Group group) {
  SetGroup(group);
};
static_assert(kRaisable<ErrorNumber>);
static_assert(!kRaisable<StatementGroup>);
static_assert(!kRaisable<int>);
static_assert(kSettable<StatementGroup>);
static_assert(!kSettable<ErrorNumber>);
static_assert(!kSettable<int>);
static_assert(std::is_constructible_v<RunError, ErrorNumber, StatementGroup>);
static_assert(!std::is_constructible_v<RunError, StatementGroup, ErrorNumber>);
static_assert(!std::is_constructible_v<RunError, int, int>);
static_assert(!std::is_constructible_v<GroupScope, ErrorNumber>);
static_assert(!std::is_constructible_v<GroupScope, int>);

TEST(RunErrorTest, GroupScopeRestoresTheCallersGroup) {
  GroupScope step(kGroupListing);
  RunError error = RunErrorOf([] {
    GroupScope inner(kGroupRoutine);
    Raise(kIllegalFunctionCall);
  });
  EXPECT_EQ(error.number, 5);
  EXPECT_EQ(error.group, 16000);
  // The inner scope ended while the error was on its way out, so the group is back at 300; the
  // error keeps the 16000 in force when it was raised.
  EXPECT_EQ(CurrentGroup(), 300);
}

}  // namespace
}  // namespace kestrix
