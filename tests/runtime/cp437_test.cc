/*
 * Checks Cp437Glyph on sample codes from 0 to 255, comparing each result with the glyph's string.
 */
#include "runtime/cp437.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(Cp437Test, ControlCodesAndHighCodesShowAsTheirGlyphs) {
  struct Case {
    unsigned char code;
    const char* glyph;
  } cases[] = {
      {0, " "},   {1, "☺"},        {7, "•"},   {10, "◙"},  {13, "♪"},
      {26, "→"},  {27, "←"},       {32, " "},  {65, "A"},  {127, "⌂"},
      {128, "Ç"}, {186, "║"},      {201, "╔"}, {205, "═"}, {225, "ß"},
      {254, "■"}, {255, "\u00a0"},
  };
  for (const Case& c : cases) {
    // The code goes through int so that a failure prints a number, not a character.
    EXPECT_EQ(Cp437Glyph(c.code), c.glyph) << "code " << int{c.code};
  }
}

}  // namespace
}  // namespace kestrix
