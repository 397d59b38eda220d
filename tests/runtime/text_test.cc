/*
 * Checks the text helpers on literal inputs. Positions in a text count from 1, which leaves 0 free
 * to mean that Find met no match. ErrorRaisedBy gives the number of the run error a call raised,
 * or 0 when it raised none.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include "run_error_matchers.h"

namespace kestrix {
namespace {

TEST(TextTest, LeftMidTakeWhatIsThere) {
  EXPECT_EQ(Left("ABCDEF", 3), "ABC");
  EXPECT_EQ(Left("AB", 5), "AB");
  EXPECT_EQ(Left("AB", 0), "");
  EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
  // Of the nine characters asked for only two are left, E and F.
  EXPECT_EQ(Mid("ABCDEF", 5, 9), "EF");
  EXPECT_EQ(Mid("ABCDEF", 7, 1), "");
  EXPECT_EQ(Mid("ABC", 40, 5), "");
}

TEST(TextTest, NegativeCountIsIllegalFunctionCall) {
  EXPECT_EQ(ErrorRaisedBy([] { Left("ABC", -1); }), 5);
  EXPECT_EQ(ErrorRaisedBy([] { Mid("ABC", 1, -1); }), 5);
}

TEST(TextTest, FindTrimUpper) {
  EXPECT_EQ(Find("TAPE/K", "/"), 5);
  EXPECT_EQ(Find("TAPE", "/"), 0);
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimRight("a\t"), "a\t");  // only code 32 is a space
  EXPECT_EQ(Upper("abz/d'\x82{"), "ABZ/D'\x82{");
}

TEST(TextTest, NumberFromText) {
  // Blanks, tabs and line ends are skipped even between digits, and reading stops at the first
  // character that cannot continue the number: &18 gives 1, as 8 is no octal digit. Up to &HFFFF
  // the value is taken as signed 16 bits, so 65535 - 65536 = -1, while &H10000 stays 65536.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"3", 3},
      {"-3", -3},
      {"+7", 7},
      {"3-", 3},
      {" 1 2\t3\r\n4", 1234},
      {"3.6", 3.6},
      {"2.5.7", 2.5},
      {".5", 0.5},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1D-2", 0.01},
      {"1.5e+2x", 150},
      {"1E", 1},
      {"E5", 0},
      {"&H10", 16},
      {"&hff", 255},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&O17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&", 0},
      {"1E-400", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NumberFromText(c.text), c.value) << "text: " << c.text;
  }
}

TEST(TextTest, NumberTooLargeIsOverflow) {
  EXPECT_EQ(ErrorRaisedBy([] { NumberFromText("1E400"); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { NumberFromText("&H100000000"); }), 6);
  EXPECT_EQ(ErrorRaisedBy([] { NumberFromText("1D308"); }), 0);
}

}  // namespace
}  // namespace kestrix
