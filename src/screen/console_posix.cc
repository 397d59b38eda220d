// Consoles on a POSIX terminal: live drawing with ANSI sequences, or a
// silent one that writes the final screen as text.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <string>

#include "runtime/cp437.h"
#include "screen/ansi_painter.h"
#include "screen/console.h"
#include "screen/console_common.h"
#include "screen/screen.h"
#include "screen/terminal_abilities.h"

namespace kestrix {
namespace {

// What the terminal needs to be given back; written once before any signal
// handler can read it.
struct SavedTerminal {
  int fd = -1;
  termios modes{};
  termios running{};
};
SavedTerminal saved_terminal;
// The screen is to be drawn anew: set by SIGWINCH (the terminal may have a
// new size), by SIGCONT (the program was continued after a stop, also one
// by SIGSTOP, which it cannot see coming) and once the run is continued
// after a stop of its own.
volatile sig_atomic_t redraw_wanted = 0;
// While the tape program runs the terminal is lent to it: its cursor is
// shown where the program's messages left it.
volatile sig_atomic_t terminal_lent = 0;
// A tape program that shares this terminal (there was no pseudo-terminal
// for it) has the terminal in the user's modes, also after a stop and
// continue.
volatile sig_atomic_t modes_lent = 0;
// The process group of a tape program on a terminal of its own: no
// terminal stop signal reaches it from the user's, so a Ctrl-Z stops it
// along with the run; 0 for none.
volatile sig_atomic_t program_group = 0;

// The colours reset and the cursor shown, in the terminal's own sequence;
// set once before any signal handler can read it.
std::array<char, 64> give_back{};
std::size_t give_back_size = 0;

void SetGiveBack(std::string_view reset_colours, std::string_view show_cursor) {
  std::string bytes(reset_colours.substr(0, give_back.size()));
  if (bytes.size() + show_cursor.size() <= give_back.size()) {
    bytes += show_cursor;
  }
  bytes.copy(give_back.data(), bytes.size());
  give_back_size = bytes.size();
}

std::string_view GiveBackBytes() { return {give_back.data(), give_back_size}; }

// Async-signal-safe: used by the handlers. After a Ctrl-Z the shell sees
// the rest of the job stopped and may take the terminal back before this
// runs: the user's modes and codes go back all the same, with SIGTTOU held
// so that the run is not stopped halfway (it would then stop a second time
// right after fg, leaving the tape program stopped).
void GiveTerminalBack() {
  if (saved_terminal.fd < 0) return;
  sigset_t terminal_output, before;
  sigemptyset(&terminal_output);
  sigaddset(&terminal_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &terminal_output, &before);
  tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
  ssize_t ignored = write(STDOUT_FILENO, give_back.data(), give_back_size);
  (void)ignored;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Stops the run by `stop_signal`, the terminal given back first; once
// continued, takes the terminal again and has everything drawn anew.
// Async-signal-safe.
void StopGivingTheTerminalBack(int stop_signal) {
  pid_t group = program_group;
  bool stop_group = stop_signal == SIGTSTP && group > 0;
  if (stop_group) kill(-group, SIGSTOP);
  GiveTerminalBack();
  raise(stop_signal);
  if (saved_terminal.fd >= 0) {
    tcsetattr(saved_terminal.fd, TCSANOW,
              modes_lent ? &saved_terminal.modes : &saved_terminal.running);
  }
  if (stop_group) kill(-group, SIGCONT);
  redraw_wanted = 1;
}

void OnStop(int) {
  int saved_errno = errno;
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  StopGivingTheTerminalBack(SIGTSTP);
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  errno = saved_errno;
}

// The tape program stopped in the user's job: the run stops with it by
// SIGSTOP, which neither a Ctrl-Z the user ignores nor a job the shell has
// left can turn away, so the run never waits on a program that waits.
void StopWithTheTapeProgram() { StopGivingTheTerminalBack(SIGSTOP); }

void OnResizeOrContinue(int) { redraw_wanted = 1; }

enum class Written { kAll, kFailed, kTerminalGone };

Written WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A hung-up terminal answers EIO: the user has gone, which is no
    // failure of the run's.
    if (put < 0 && errno == EIO) return Written::kTerminalGone;
    if (put <= 0) return Written::kFailed;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return Written::kAll;
}

// The terminal's size; 0 for what it does not tell.
void TerminalSize(int& rows, int& columns) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  rows = size.ws_row;
  columns = size.ws_col;
}

// A pseudo-terminal for the tape program: 80x25, as the screen is, in the
// modes the user has on the real terminal (erase and kill keys, echo).
bool OpenPseudoTerminal(ProgramTerminal& terminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  int slave = -1;
  if (grantpt(master) == 0 && unlockpt(master) == 0 &&
      ptsname_r(master, name, sizeof name) == 0) {
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (slave < 0) {
    close(master);
    return false;
  }
  if (saved_terminal.fd >= 0) {
    tcsetattr(slave, TCSANOW, &saved_terminal.modes);
  }
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ioctl(slave, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, O_NONBLOCK);
  terminal.master = master;
  terminal.slave = slave;
  terminal.slave_name = name;
  return true;
}

// Whether standard input is the run's controlling terminal, which
// `terminal` opened.
bool SameTerminal(int terminal) {
  if (terminal < 0) return false;
  pid_t session = tcgetsid(STDIN_FILENO);
  return session > 0 && session == getsid(0);
}

// A signal caught for the terminal's sake, unless the user started the
// program with it ignored; what was there is given back exactly.
class CaughtSignal {
 public:
  void Catch(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signal, nullptr, &before_) != 0 ||
        before_.sa_handler == SIG_IGN) {
      return;
    }
    sigaction(signal, &action, nullptr);
    signal_ = signal;
  }
  void GiveBack() {
    if (signal_ == 0) return;
    sigaction(signal_, &before_, nullptr);
    signal_ = 0;
  }

 private:
  int signal_ = 0;  // 0 when not caught
  struct sigaction before_ {};
};

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(PaintStyle style)
      : painter_(style), show_cursor_(style.show_cursor) {
    SetGiveBack(style.codes ? style.codes->Reset() : AnsiCodes().Reset(),
                show_cursor_);
    int fd = isatty(STDIN_FILENO) ? STDIN_FILENO : STDOUT_FILENO;
    if (tcgetattr(fd, &saved_terminal.modes) == 0) {
      saved_terminal.running = saved_terminal.modes;
      saved_terminal.running.c_lflag &= ~(ICANON | ECHO);
      saved_terminal.running.c_cc[VMIN] = 1;
      saved_terminal.running.c_cc[VTIME] = 0;
      // The handlers look at fd first: the modes are all there by then.
      std::atomic_signal_fence(std::memory_order_release);
      saved_terminal.fd = fd;
      tcsetattr(fd, TCSANOW, &saved_terminal.running);
      stop_.Catch(SIGTSTP, OnStop, 0);
    }
    resize_.Catch(SIGWINCH, OnResizeOrContinue, SA_RESTART);
    continue_.Catch(SIGCONT, OnResizeOrContinue, SA_RESTART);
    // Opened once a run: the keys the user types for the tape program.
    keyboard_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    keyboard_is_input_ = SameTerminal(keyboard_);
    int rows, columns;
    TerminalSize(rows, columns);
    painter_.Resize(rows, columns);
  }

  // Whatever way the run is left, the terminal goes back to the user's
  // modes: what Close did not give back is given back here.
  ~TerminalConsole() override {
    GiveBack();
    DropProgramTerminal();
    if (keyboard_ >= 0) close(keyboard_);
  }
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Also what brings the drawing up to date at once when the terminal was
  // resized, or the program continued after a stop, since the last call:
  // the wait for the tape program calls it each time it wakes.
  void Present(const Screen& screen) override {
    last_screen_ = &screen;
    if (gone_) return;
    // Either way what the terminal shows may be anything, and its size
    // may have changed (also while the program was stopped): cleared and
    // drawn anew for the size it has now.
    if (redraw_wanted) {
      redraw_wanted = 0;
      int rows, columns;
      TerminalSize(rows, columns);
      painter_.Resize(rows, columns);
    }
    std::string bytes = painter_.Paint(screen);
    // While the tape program runs, the user types where its messages left
    // the cursor: the terminal's cursor is shown there, also after a
    // drawing of the whole screen.
    if (terminal_lent) {
      std::string cursor = painter_.PlaceCursor(screen);
      if (!bytes.empty() || cursor != cursor_shown_at_) {
        bytes += cursor + show_cursor_;
        cursor_shown_at_ = cursor;
      }
    }
    Write(bytes);
  }

  void Refresh(const Screen& screen) override {
    if (redraw_wanted) Present(screen);
  }

  void Bell() override {
    tone_.AwaitEnd();
    Write("\a");
  }

  void Tone(int, int ticks) override {
    Write("\a");
    tone_.Started(ticks);
  }

  void Wait(int ticks) override {
    WaitTicks(ticks, [this] {
      if (redraw_wanted && last_screen_) {
        Present(*last_screen_);
      }
    });
  }

  // A program on a terminal of its own wrote nothing here.
  void Overwritten() override {
    if (!program_had_own_terminal_) painter_.Invalidate();
  }

  // The program gets a pseudo-terminal of its own, while this terminal
  // stays in the run's modes: what the user types is read here, echoed
  // by the pseudo-terminal and drawn into the screen, never at some other
  // place of the real terminal. Without a pseudo-terminal the program
  // shares this one, in the user's modes.
  void Lend() override {
    terminal_lent = 1;
    cursor_shown_at_.clear();
    program_had_own_terminal_ = false;
    DropProgramTerminal();
    if (!OpenPseudoTerminal(program_terminal_)) {
      modes_lent = 1;
      if (saved_terminal.fd >= 0) {
        tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
      }
    }
    if (last_screen_) Present(*last_screen_);
  }

  bool TakeProgramTerminal(ProgramTerminal& terminal) override {
    if (program_terminal_.master < 0) return false;
    terminal = program_terminal_;
    terminal.keyboard = keyboard_;
    terminal.keyboard_is_input = keyboard_is_input_;
    program_terminal_ = {};
    program_had_own_terminal_ = true;
    return true;
  }

  void ProgramStarted(int group) override {
    if (program_had_own_terminal_) program_group = group;
  }

  void Reclaim() override {
    terminal_lent = 0;
    program_group = 0;
    DropProgramTerminal();
    if (modes_lent) {
      modes_lent = 0;
      if (saved_terminal.fd >= 0) {
        tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.running);
      }
    }
  }

  void StopWithProgram() override { StopWithTheTapeProgram(); }

  bool Close(const Screen& screen) override {
    Present(screen);
    std::string bytes = painter_.PlaceCursor(screen);
    bytes += GiveBackBytes();
    // On a terminal too short for the whole screen the cursor's row is
    // a drawn one: the shell's prompt gets a line of its own below it.
    if (painter_.VisibleRows() < kRows) bytes += "\r\n";
    bool written = Write(bytes);
    given_back_ = true;
    GiveBack();
    return written;
  }

 private:
  void GiveBack() {
    if (!given_back_) {
      Write(GiveBackBytes());
      given_back_ = true;
    }
    if (saved_terminal.fd >= 0) {
      tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
      stop_.GiveBack();
      saved_terminal.fd = -1;
    }
    resize_.GiveBack();
    continue_.GiveBack();
  }

  // False only when the terminal refused the bytes; once it has gone
  // nothing more is drawn.
  bool Write(std::string_view bytes) {
    if (gone_) return true;
    Written written = WriteAll(STDOUT_FILENO, bytes);
    if (written == Written::kTerminalGone) gone_ = true;
    return written != Written::kFailed;
  }

  // A pseudo-terminal opened for a program that did not take it.
  void DropProgramTerminal() {
    for (int fd : {program_terminal_.master, program_terminal_.slave}) {
      if (fd >= 0) close(fd);
    }
    program_terminal_ = {};
  }

  AnsiPainter painter_;
  CaughtSignal stop_, resize_, continue_;
  int keyboard_ = -1;
  bool keyboard_is_input_ = false;
  ProgramTerminal program_terminal_;
  bool program_had_own_terminal_ = false;
  const Screen* last_screen_ = nullptr;
  bool gone_ = false;
  bool given_back_ = false;  // the colours reset and the cursor shown
  std::string show_cursor_;
  // Where the cursor was last shown while the terminal is lent.
  std::string cursor_shown_at_;
  ToneClock tone_;
};

// The final screen as 25 lines of text, in ASCII for a terminal whose
// character set is not UTF-8. `rings` for a terminal on standard output: the
// bell and the tone still reach it as the bell character.
class TranscriptConsole : public Console {
 public:
  TranscriptConsole(bool ascii, bool rings) : ascii_(ascii), rings_(rings) {}
  void Present(const Screen&) override {}
  void Bell() override {
    if (!rings_) return;
    tone_.AwaitEnd();
    WriteAll(STDOUT_FILENO, "\a");
  }
  void Tone(int, int ticks) override {
    if (!rings_) return;
    WriteAll(STDOUT_FILENO, "\a");
    tone_.Started(ticks);
  }
  void Wait(int ticks) override {
    WaitTicks(ticks, [] {});
  }
  void Overwritten() override {}
  void StopWithProgram() override { StopWithTheTapeProgram(); }
  bool Close(const Screen& screen) override {
    std::string text =
        TranscriptText(screen, ascii_ ? Glyphs::kAscii : Glyphs::kUtf8, "\n");
    return WriteAll(STDOUT_FILENO, text) != Written::kFailed;
  }

 private:
  bool ascii_;
  bool rings_;
  ToneClock tone_;
};

}  // namespace

void Nap(int milliseconds) { poll(nullptr, 0, milliseconds); }

int KeysWaiting() {
  if (!isatty(STDIN_FILENO)) return -1;
  int count = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &count) != 0) return 0;
  return count;
}

std::unique_ptr<Console> OpenConsole() {
  if (!isatty(STDOUT_FILENO)) {
    return std::make_unique<TranscriptConsole>(false, false);
  }
  TerminalAbilities abilities = AbilitiesOfTerminal();
  // On a terminal the text is shown in its own character set.
  if (!abilities.addressable) {
    return std::make_unique<TranscriptConsole>(!abilities.utf8, true);
  }
  return std::make_unique<TerminalConsole>(
      PaintStyle{.colour = abilities.colour,
                 .utf8 = abilities.utf8,
                 .hide_cursor = abilities.hide_cursor,
                 .show_cursor = abilities.show_cursor,
                 .codes = abilities.codes});
}

void GiveTerminalBackAtOnce() { GiveTerminalBack(); }

}  // namespace kestrix
