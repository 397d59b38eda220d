#include "screen/console_common.h"

#include <algorithm>

#include "runtime/clock.h"
#include "runtime/cp437.h"
#include "runtime/interrupt.h"
#include "runtime/text.h"
#include "screen/console.h"
#include "screen/screen.h"

namespace kestrix {

void ToneClock::Started(int ticks) {
  ends_ = MonotonicSeconds() + ticks / kTicksPerSecond;
}

void ToneClock::AwaitEnd() const {
  double left = ends_ - MonotonicSeconds();
  if (left > 0) Nap(static_cast<int>(left * 1000) + 1);
}

void WaitTicks(int ticks, const std::function<void()>& meanwhile) {
  // A run stopped (Ctrl-Z) in the wait finds the clock far on once it is
  // continued: no step counts for more than this, so that the time it
  // stood still is not taken from the user's wait.
  constexpr double kLongestStep = 0.1;
  double left = ticks / kTicksPerSecond;
  int waiting = KeysWaiting();
  bool keyboard = waiting >= 0;
  for (double before = MonotonicSeconds(); left > 0;) {
    if (InterruptPending()) return;
    if (keyboard && KeysWaiting() > waiting) return;
    meanwhile();
    int step = static_cast<int>(left * 1000) + 1;
    Nap(step < 10 ? step : 10);
    double now = MonotonicSeconds();
    left -= std::min(now - before, kLongestStep);
    before = now;
  }
}

std::string TranscriptText(const Screen& screen, Glyphs glyphs,
                           std::string_view line_end) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) {
      unsigned char code = screen.At(row, column).character;
      line += glyphs == Glyphs::kAscii ? AsciiGlyph(code) : Cp437Glyph(code);
    }
    out += TrimRight(line);
    out += line_end;
  }
  return out;
}

}  // namespace kestrix
