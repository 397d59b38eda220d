#include "screen/banner.h"

#include "runtime/run_error.h"
#include "screen/screen.h"

namespace kestrix {
namespace {

// Character i (from 1) is stored as its code plus 2 * i.
constexpr unsigned char kScrambledTail[14] = {
    86, 101, 118, 109, 42, 79, 111, 132, 115, 128, 133, 127, 143, 129};

constexpr const char* kIndent = "                    ";  // 20 spaces

}  // namespace

std::string BannerTail() {
  GroupScope group(kGroupRoutine);
  std::string tail;
  for (int i = 1; i <= 14; ++i) {
    tail += static_cast<char>(kScrambledTail[i - 1] - 2 * i);
  }
  return tail;
}

void DrawBanner(Screen& screen) {
  screen.SetColour(15, 1);
  screen.PrintText(kIndent);
  screen.PrintLine(
      " \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xBB");
  screen.PrintText(kIndent);
  screen.PrintText(" \xBA Kestrix Ver 1.1a ");
  screen.PrintText(BannerTail());
  screen.PrintLine(" \xBA");
  screen.PrintText(kIndent);
  screen.PrintLine(" \xBA    for Colorado Tape Backup     \xBA");
  screen.PrintText(kIndent);
  screen.PrintLine(" \xBA        February 14, 1994        \xBA");
  screen.PrintText(kIndent);
  screen.PrintLine(
      " \xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xBC");
  screen.PrintLine("");
}

}  // namespace kestrix
