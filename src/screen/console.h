// The platform side of the screen: shows the screen model to the user,
// sounds the bell and the tone, and waits for a key.
#ifndef KESTRIX_SCREEN_CONSOLE_H_
#define KESTRIX_SCREEN_CONSOLE_H_

#include <cmath>
#include <memory>
#include <string>

namespace kestrix {

class Screen;

// Waits and tones are counted in the ticks of the original platform's
// clock, 18.2 a second.
inline constexpr double kTicksPerSecond = 18.2;
// Whole seconds as the nearest whole number of ticks: 36 for 2 seconds.
inline int TicksIn(int seconds) {
  return static_cast<int>(std::lround(seconds * kTicksPerSecond));
}

// The terminal of the tape program's own while the screen is drawn live: a
// pseudo-terminal of 80x25 in the user's modes, whose output is drawn into
// the screen. The run owns the descriptors and closes them.
struct ProgramTerminal {
  int master = -1;  // what the program writes comes out here; keys go in
  int slave = -1;   // for the program, which gets it as its terminal
  std::string slave_name;
  // The run's own controlling terminal, where the user's keys come from;
  // -1 for none. Not the run's to close.
  int keyboard = -1;
  // The run's standard input is that terminal: the program's is the
  // pseudo-terminal.
  bool keyboard_is_input = false;
};

class Console {
 public:
  virtual ~Console() = default;
  // Brings what the user sees up to date with the screen.
  virtual void Present(const Screen& screen) = 0;
  // Draws anew at once when the terminal was resized, or the program
  // continued after a stop, since the last drawing; otherwise nothing. Cheap
  // enough for a long task to call between pieces of its work.
  virtual void Refresh(const Screen& /*screen*/) {}
  virtual void Bell() = 0;
  // Starts a tone and returns at once.
  virtual void Tone(int frequency, int ticks) = 0;
  // Waits the clock ticks, or until a key is pressed during the wait; the
  // key is left for whoever reads next.
  virtual void Wait(int ticks) = 0;
  // Another program may have written to the terminal: draw it all anew.
  virtual void Overwritten() = 0;
  // Another program is about to run, and may ask the user something: the
  // terminal goes back to the modes the user had until Reclaim.
  virtual void Lend() {}
  virtual void Reclaim() {}
  // While lent: a terminal of the program's own, when this console gives
  // one (only once for each Lend); false to share the console's.
  virtual bool TakeProgramTerminal(ProgramTerminal& /*terminal*/) {
    return false;
  }
  // The program runs on it as this process group: a Ctrl-Z stops the group
  // along with the run, and fg continues both.
  virtual void ProgramStarted(int /*group*/) {}
  // The program the terminal is lent to has stopped in the user's job: the
  // run stops with it, the terminal given back as for Ctrl-Z, and this
  // returns once the run is continued, with everything to be drawn anew.
  virtual void StopWithProgram() {}
  // Last call: shows the final screen and gives the terminal back. False
  // when that output could not be written.
  virtual bool Close(const Screen& screen) = 0;
};

// The console for this process: drawn live when standard output is a
// terminal; otherwise silent, with the final screen written to standard
// output as text when it closes.
std::unique_ptr<Console> OpenConsole();

// Gives the terminal its modes back, shows the cursor and resets the
// colours; async-signal-safe, for a run that must stop at once.
void GiveTerminalBackAtOnce();

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_CONSOLE_H_
