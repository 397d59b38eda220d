// What the consoles of every system share: the wait for a key, and the
// final screen as text for an output that is no terminal. Each system's
// console file supplies the sleep and the keyboard below.
#ifndef KESTRIX_SCREEN_CONSOLE_COMMON_H_
#define KESTRIX_SCREEN_CONSOLE_COMMON_H_

#include <functional>
#include <string>
#include <string_view>

namespace kestrix {

class Screen;

// Supplied by each system. Sleeps about `milliseconds`.
void Nap(int milliseconds);
// The key presses waiting to be read on standard input, left there; -1
// when standard input is no keyboard.
int KeysWaiting();

// When the tone started last ends: a bell waits for it, since the two
// share the one speaker.
class ToneClock {
 public:
  void Started(int ticks);
  // Returns once the tone started last has ended.
  void AwaitEnd() const;

 private:
  double ends_ = 0;
};

// Waits the ticks, or until a key is pressed that was not waiting already,
// or an interrupt comes. `meanwhile` runs every few milliseconds.
void WaitTicks(int ticks, const std::function<void()>& meanwhile);

enum class Glyphs { kUtf8, kAscii };  // Cp437Glyph or AsciiGlyph

// The screen as 25 lines of text, trailing spaces removed, each ended by
// `line_end`.
std::string TranscriptText(const Screen& screen, Glyphs glyphs,
                           std::string_view line_end);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_CONSOLE_COMMON_H_
