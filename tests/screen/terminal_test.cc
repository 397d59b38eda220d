// The pieces that fit the drawing to the terminal: the ASCII glyphs and
// the reading of terminal descriptions.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/cp437.h"
#include "screen/terminfo.h"

namespace kestrix {
namespace {

TEST(AsciiGlyphTest, FrameInAsciiEverythingElseOutsideItAsQuestionMarks) {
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
    EXPECT_EQ(AsciiGlyph(c.code), c.glyph) << "code " << int{c.code};
  }
  for (int code = 0; code < 256; ++code) {
    std::string_view glyph = AsciiGlyph(static_cast<unsigned char>(code));
    ASSERT_EQ(glyph.size(), 1u) << code;
    EXPECT_GE(glyph[0], 32) << code;
    EXPECT_LT(glyph[0], 127) << code;
  }
}

// A compiled description with the given string capability offsets.
std::string Description(int magic, int numbers,
                        std::initializer_list<int> strings) {
  auto put = [](std::string& out, int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
  };
  std::string names = "kx|tests";  // 9 bytes with its end: a padding byte
  std::string out;
  for (int value : {magic, static_cast<int>(names.size() + 1), 0, numbers,
                    static_cast<int>(strings.size()), 0}) {
    put(out, value);
  }
  out += names + '\0';
  out += '\0';  // padding
  for (int i = 0; i < numbers; ++i) {
    put(out, 80);
    if (magic == 01036) put(out, 0);
  }
  for (int offset : strings) put(out, offset);
  return out;
}

TEST(TerminfoTest, CursorAddressingFromTheDescription) {
  struct Case {
    const char* what;
    std::string compiled;
    CursorAddressing expected;
  } cases[] = {
      {"cup present",
       Description(0432, 3, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}),
       CursorAddressing::kYes},
      {"cup absent", Description(0432, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}),
       CursorAddressing::kNo},
      {"cup cancelled",
       Description(0432, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2}),
       CursorAddressing::kNo},
      {"too few strings", Description(0432, 3, {0, 0, 0}),
       CursorAddressing::kNo},
      {"32-bit numbers",
       Description(01036, 3, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4}),
       CursorAddressing::kYes},
      {"cut short",
       Description(0432, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).substr(0, 30),
       CursorAddressing::kUnknown},
      {"not a description", "#!/bin/sh\necho hello\n",
       CursorAddressing::kUnknown},
      {"empty", "", CursorAddressing::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CursorAddressingOf(c.compiled), c.expected) << c.what;
  }
}

TEST(TerminfoTest, TheSystemsDescriptions) {
  struct Case {
    const char* file;
    CursorAddressing expected;
  } cases[] = {
      {"d/dumb", CursorAddressing::kNo},
      {"x/xterm", CursorAddressing::kYes},
      {"v/vt100", CursorAddressing::kYes},
  };
  int found = 0;
  for (const Case& c : cases) {
    for (const char* directory : {"/usr/share/terminfo/", "/lib/terminfo/"}) {
      std::ifstream file(std::string(directory) + c.file, std::ios::binary);
      if (!file) continue;
      std::string bytes{std::istreambuf_iterator<char>(file), {}};
      EXPECT_EQ(CursorAddressingOf(bytes), c.expected) << directory << c.file;
      ++found;
    }
  }
  if (found == 0) GTEST_SKIP() << "no terminal descriptions installed";
}

}  // namespace
}  // namespace kestrix
