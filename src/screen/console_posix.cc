// Consoles on a POSIX terminal: live drawing with ANSI sequences, or a
// silent one that writes the final screen as text.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <string>

#include "runtime/interrupt.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/screen.h"

namespace kestrix {
namespace {

constexpr double kTicksPerSecond = 18.2;

// What the terminal needs to be given back; written once before any signal
// handler can read it.
struct SavedTerminal {
  int fd = -1;
  termios modes{};
  termios running{};
};
SavedTerminal saved_terminal;
volatile sig_atomic_t redraw_after_stop = 0;
// While the tape program runs the terminal is in the user's modes, also
// after a stop and continue.
volatile sig_atomic_t terminal_lent = 0;

constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h";

// Async-signal-safe: used by the handlers.
void GiveTerminalBack() {
  if (saved_terminal.fd < 0) return;
  tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
  ssize_t ignored = write(STDOUT_FILENO, kGiveBack, sizeof kGiveBack - 1);
  (void)ignored;
}

void OnStop(int) {
  int saved_errno = errno;
  GiveTerminalBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued: take the terminal again and draw everything anew.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  tcsetattr(saved_terminal.fd, TCSANOW,
            terminal_lent ? &saved_terminal.modes : &saved_terminal.running);
  redraw_after_stop = 1;
  errno = saved_errno;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

int KeysWaiting() {
  int count = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &count) != 0) return 0;
  return count;
}

// Waits the ticks, or until a key arrives that was not waiting already.
void WaitTicks(int ticks) {
  double deadline = Now() + ticks / kTicksPerSecond;
  bool keyboard = isatty(STDIN_FILENO);
  int waiting = keyboard ? KeysWaiting() : 0;
  for (double now = Now(); now < deadline; now = Now()) {
    if (PendingInterrupt() != 0) return;
    if (keyboard && KeysWaiting() > waiting) return;
    int step = static_cast<int>((deadline - now) * 1000) + 1;
    poll(nullptr, 0, step < 10 ? step : 10);
  }
}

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

// DOS colours count blue, green, red from bit 0; ANSI counts red first.
int AnsiColour(int dos) { return (dos & 1) << 2 | (dos & 2) | (dos & 4) >> 2; }

std::string Sgr(unsigned char attribute) {
  int foreground = attribute & 15;
  int background = attribute >> 4 & 7;
  std::string out = "\x1b[0;";
  if (attribute & 0x80) out += "5;";
  out += std::to_string((foreground >= 8 ? 90 : 30) + AnsiColour(foreground));
  out += ';';
  out += std::to_string(40 + AnsiColour(background));
  out += 'm';
  return out;
}

class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    int fd = isatty(STDIN_FILENO) ? STDIN_FILENO : STDOUT_FILENO;
    if (tcgetattr(fd, &saved_terminal.modes) == 0) {
      saved_terminal.running = saved_terminal.modes;
      saved_terminal.running.c_lflag &= ~(ICANON | ECHO);
      saved_terminal.running.c_cc[VMIN] = 1;
      saved_terminal.running.c_cc[VTIME] = 0;
      saved_terminal.fd = fd;
      tcsetattr(fd, TCSANOW, &saved_terminal.running);
      struct sigaction action {};
      action.sa_handler = OnStop;
      sigemptyset(&action.sa_mask);
      sigaction(SIGTSTP, &action, nullptr);
    }
    Overwritten();
  }

  void Present(const Screen& screen) override {
    if (gone_) return;
    std::string out;
    if (redraw_after_stop) {
      redraw_after_stop = 0;
      Overwritten();
    }
    if (!cleared_) {
      out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
      cleared_ = true;
    } else if (!drawn_valid_) {
      // Every cell is drawn again over what is there, row by row: clearing
      // first would leave the rows blank meanwhile on a slow line.
      out += "\x1b[?25l";
    }
    int at_row = 0;
    int at_column = 0;
    int attribute = -1;
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& cell = screen.At(row, column);
        Cell& drawn = drawn_[row - 1][column - 1];
        if (drawn_valid_ && drawn == cell) continue;
        if (row != at_row || column != at_column) {
          out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) +
                 'H';
        }
        if (cell.attribute != attribute) {
          attribute = cell.attribute;
          out += Sgr(cell.attribute);
        }
        out += Cp437Glyph(cell.character);
        drawn = cell;
        at_row = row;
        // The terminal's own pending wrap at column 80 is never relied on.
        at_column = column < kColumns ? column + 1 : 0;
      }
    }
    drawn_valid_ = true;
    Write(out);
  }

  void Bell() override {
    double left = tone_ends_ - Now();
    if (left > 0) poll(nullptr, 0, static_cast<int>(left * 1000) + 1);
    Write("\a");
  }

  void Tone(int, int ticks) override {
    Write("\a");
    tone_ends_ = Now() + ticks / kTicksPerSecond;
  }

  void Wait(int ticks) override { WaitTicks(ticks); }

  void Overwritten() override { drawn_valid_ = false; }

  void Lend() override {
    terminal_lent = 1;
    if (saved_terminal.fd >= 0) {
      tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
    }
  }

  void Reclaim() override {
    terminal_lent = 0;
    if (saved_terminal.fd >= 0) {
      tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.running);
    }
  }

  bool Close(const Screen& screen) override {
    Present(screen);
    int column = screen.Column() > kColumns ? kColumns : screen.Column();
    std::string out = "\x1b[" + std::to_string(screen.Row()) + ';' +
                      std::to_string(column) + 'H' + kGiveBack;
    bool written = Write(out);
    if (saved_terminal.fd >= 0) {
      tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.modes);
      signal(SIGTSTP, SIG_DFL);
      saved_terminal.fd = -1;
    }
    return written;
  }

 private:
  // False only when the terminal refused the bytes; once it has gone
  // nothing more is drawn.
  bool Write(std::string_view bytes) {
    if (gone_) return true;
    Written written = WriteAll(STDOUT_FILENO, bytes);
    if (written == Written::kTerminalGone) gone_ = true;
    return written != Written::kFailed;
  }

  std::array<std::array<Cell, kColumns>, kRows> drawn_{};
  bool cleared_ = false;
  bool drawn_valid_ = false;
  bool gone_ = false;
  double tone_ends_ = 0;
};

class TranscriptConsole : public Console {
 public:
  void Present(const Screen&) override {}
  void Bell() override {}
  void Tone(int, int) override {}
  void Wait(int ticks) override { WaitTicks(ticks); }
  void Overwritten() override {}
  bool Close(const Screen& screen) override {
    return WriteAll(STDOUT_FILENO, screen.Dump()) != Written::kFailed;
  }
};

}  // namespace

std::unique_ptr<Console> OpenConsole() {
  if (isatty(STDOUT_FILENO)) return std::make_unique<TerminalConsole>();
  return std::make_unique<TranscriptConsole>();
}

void GiveTerminalBackAtOnce() { GiveTerminalBack(); }

}  // namespace kestrix
