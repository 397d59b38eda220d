// The pieces that fit the drawing to the terminal: the ASCII glyphs.
#include <gtest/gtest.h>

#include <string>

#include "runtime/cp437.h"

namespace kestrix {
namespace {

TEST(AsciiGlyphTest, FrameInAsciiEverythingElseOutsideItAsQuestionMarks) {
  // The codes lie on both sides of each change: 126 is kept and 127 is not, 178 is a question mark
  // and 179 a bar.
  struct Case {
    unsigned char code;
    const char* glyph;
  } cases[] = {
      {0, " "},   {1, "?"},   {7, "?"},   {10, "?"},  {27, "?"},  {32, " "},
      {65, "A"},  {126, "~"}, {127, "?"}, {128, "?"}, {176, "?"}, {178, "?"},
      {179, "|"}, {180, "+"}, {185, "+"}, {186, "|"}, {187, "+"}, {188, "+"},
      {191, "+"}, {192, "+"}, {196, "-"}, {197, "+"}, {200, "+"}, {201, "+"},
      {205, "="}, {206, "+"}, {217, "+"}, {218, "+"}, {219, "?"}, {225, "?"},
      {254, "?"}, {255, "?"},
  };
  for (const Case& c : cases) {
    // The braces turn the code into an int, so the message shows a number and not a character.
    EXPECT_EQ(AsciiGlyph(c.code), c.glyph) << "code " << int{c.code};
  }
  // The counter is an int because an unsigned char would go from 255 back to 0 and the loop would
  // not end.
  for (int code = 0; code < 256; ++code) {
    std::string_view glyph = AsciiGlyph(static_cast<unsigned char>(code));
    // This one stops the test, as glyph[0] needs a character to read.
    ASSERT_EQ(glyph.size(), 1u) << code;
    EXPECT_GE(glyph[0], 32) << code;
    EXPECT_LT(glyph[0], 127) << code;
  }
}

}  // namespace
}  // namespace kestrix
