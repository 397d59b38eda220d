/*
 * Prints a five-row frame and an empty row from the cursor down, restoring the name line's ending
 * through BannerTail just before it is printed.
 */
#include "screen/banner.h"

#include "screen/screen.h"

namespace kestrix {
namespace {

// Character i (from 1) is stored as its code plus 2 * i.
constexpr unsigned char kScrambledTail[14] = {
    86, 101, 118, 109, 42, 79, 111, 132, 115, 128, 133, 127, 143, 129};

constexpr const char* kIndent = "                    ";  // 20 spaces

}  // namespace

std::string BannerTail() {
  std::string tail;
  for (int i = 1; i <= 14; ++i) {
    // The offsets removed run from 2 to 28, so the table and this formula must change together.
    tail += static_cast<char>(kScrambledTail[i - 1] - 2 * i);
  }
  return tail;
}

void DrawBanner(Screen& screen) {
  // Code page 437's double-line frame.
  constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8',
                 kBottomRight = '\xBC', kBar = '\xCD', kSide = '\xBA';
  // Text between the sides must fill these 33 columns: the name row has 18, the tail's 14 and one
  // space.
  const std::string bars(33, kBar);
  // A string, since adding a char to a literal would move its pointer.
  const std::string side(1, kSide);
  screen.SetColour(kBrightWhite, kBlue);
  screen.PrintText(kIndent);
  screen.PrintLine(" " + std::string(1, kTopLeft) + bars + kTopRight);
  screen.PrintText(kIndent);
  screen.PrintText(" " + side + " Kestrix Ver 1.1a ");
  screen.PrintText(BannerTail());
  screen.PrintLine(" " + side);
  screen.PrintText(kIndent);
  screen.PrintLine(" " + side + "    for Colorado Tape Backup     " + side);
  screen.PrintText(kIndent);
  screen.PrintLine(" " + side + "        February 14, 1994        " + side);
  screen.PrintText(kIndent);
  screen.PrintLine(" " + std::string(1, kBottomLeft) + bars + kBottomRight);
  screen.PrintLine("");
}

}  // namespace kestrix
