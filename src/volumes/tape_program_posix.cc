#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "runtime/file_system_posix.h"
#include "runtime/interrupt.h"
#include "runtime/interrupt_posix.h"
#include "runtime/locale_text.h"
#include "runtime/run_error.h"
#include "screen/console.h"
#include "volumes/tape_program.h"
#include "volumes/tape_program_common.h"

extern char** environ;

namespace kestrix {
namespace {

// The descriptors and spawn settings, released however the call is left.
struct SpawnSetup {
  int output[2] = {-1, -1};  // the tape program's standard error
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    for (int fd : output) {
      if (fd >= 0) close(fd);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void OnChildEnded(int) {}

// Looked at once a run: a run keeps its controlling terminal, or its lack
// of one, from start to end.
bool HasControllingTerminal() {
  static const bool has = [] {
    int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    close(terminal);
    return true;
  }();
  return has;
}

// Read once a run, for the locale does not change during one.
LocaleTextReader& ProgramTextReader() {
  static LocaleTextReader reader;
  return reader;
}

class MonotonicClock : public StopClock {
 public:
  double Seconds() override { return MonotonicSeconds(); }
};

// The signals that end a run, SIGCHLD, and those that ask for the screen to
// be drawn again, held back from the spawn until the wait: one that comes
// in between is still seen by the wait, which acts on it at once. When the
// hold ends, whatever came meanwhile is handled.
class HeldSignals {
 public:
  HeldSignals() {
    struct sigaction action {};
    action.sa_handler = OnChildEnded;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &saved_child_action_);
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterruptSignals) sigaddset(&held, signal);
    for (int signal : {SIGCHLD, SIGTSTP, SIGCONT, SIGWINCH}) {
      sigaddset(&held, signal);
    }
    sigprocmask(SIG_BLOCK, &held, &saved_mask_);
  }
  ~HeldSignals() {
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    sigaction(SIGCHLD, &saved_child_action_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  const sigset_t& saved_mask() const { return saved_mask_; }

 private:
  sigset_t saved_mask_;
  struct sigaction saved_child_action_ {};
};

// The running tape program: its output passed on, its end waited for, and
// stopped when the run is interrupted. Owns the reading end of its output.
class RunningProgram {
 public:
  // `own_group`: the program was started in a process group of its own,
  // as it is when this program has no controlling terminal; otherwise it
  // is in the user's job, and when it stops the run stops with it.
  // `terminal`: it runs in a session of its own on that terminal, whose
  // master is `output`; when it stops, the run stops with it.
  RunningProgram(pid_t pid, bool own_group, int output,
                 const ProgramTerminal* terminal, TapeProgramWatcher& watcher)
      : pid_(pid),
        own_group_(own_group),
        on_terminal_(terminal != nullptr),
        output_(output),
        keyboard_(terminal ? terminal->keyboard : -1),
        watcher_(watcher) {}
  ~RunningProgram() {
    if (output_ >= 0) close(output_);
    // Left early: the program is not left running behind the run's back.
    if (!ended_) {
      Signal(SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Returns the status waitpid gave.
  int WaitFor(const HeldSignals& held) {
    for (;;) {
      StopIfAsked();
      int status;
      bool stops_reported = !own_group_ || on_terminal_;
      pid_t ended = waitpid(pid_, &status,
                            stops_reported ? WNOHANG | WUNTRACED : WNOHANG);
      if (ended == pid_ && WIFSTOPPED(status)) {
        // Stopped in the user's job, or on its own terminal: the user sees
        // the job stopped and continues it with fg, which continues the
        // program too (sent again for one continued by a signal to this
        // process alone, and sent at all to one in a session of its own).
        PassOutputOn(Look::kNow);
        watcher_.OnStopped();
        Signal(SIGCONT);
        watcher_.OnWake();
        continue;
      }
      if (ended == pid_ || (ended < 0 && errno != EINTR)) {
        ended_ = true;
        PassOutputOn(Look::kNow);
        return ended == pid_ ? status : 0;
      }
      PassOutputOn(Look::kIfPolled);
      Sleep(held);
      watcher_.OnWake();
    }
  }

  bool Signalled() const { return stop_.asked(); }

 private:
  // SIGTERM on the first interrupt; SIGKILL when the program has not ended
  // in the grace period or the user asked again.
  void StopIfAsked() {
    if (!InterruptPending()) return;
    if (stop_.AskNow()) {
      // On its own terminal the program does not see the user's Ctrl-C
      // unless it is passed on, as its terminal would send it.
      if (on_terminal_ && InterruptExitStatus() == 128 + SIGINT) {
        Signal(SIGINT);
      }
      Signal(SIGTERM);
      // A stopped program would hold the request until the grace period
      // is over and it is killed: it is continued to act on it.
      Signal(SIGCONT);
    }
    if (stop_.EndNow(InterruptedAgain())) Signal(SIGKILL);
  }

  // A tape program in a group of its own is stopped with everything it
  // started; otherwise only the program itself can be reached.
  void Signal(int signal) { kill(own_group_ ? -pid_ : pid_, signal); }

  // Until a held signal comes, the output has something to read, or the
  // grace period is over.
  void Sleep(const HeldSignals& held) {
    pollfd watched[2] = {{output_, POLLIN, 0}, {keyboard_, POLLIN, 0}};
    timespec timeout{};
    timespec* until = nullptr;
    double left = stop_.SecondsLeft();
    if (left >= 0) {
      timeout.tv_sec = static_cast<time_t>(left);
      timeout.tv_nsec = static_cast<long>((left - timeout.tv_sec) * 1e9);
      until = &timeout;
    }
    if (ppoll(watched, keyboard_ >= 0 ? 2 : 1, until, &held.saved_mask()) > 0) {
      readable_ = output_ >= 0 && watched[0].revents != 0;
      if (keyboard_ >= 0 && watched[1].revents != 0) PassKeysOn();
    }
  }

  // The keys the user has typed, into the program's terminal: echoed,
  // edited and read there as on any terminal. Those it has not read when
  // it ends go with its terminal.
  void PassKeysOn() {
    int waiting = 0;
    if (ioctl(keyboard_, FIONREAD, &waiting) != 0 || waiting <= 0) {
      // The user's terminal hung up, or is no longer readable: no more
      // keys come from it.
      if (waiting <= 0) keyboard_ = -1;
      return;
    }
    char keys[256];
    ssize_t got = read(keyboard_, keys,
                       waiting < static_cast<int>(sizeof keys)
                           ? static_cast<std::size_t>(waiting)
                           : sizeof keys);
    for (ssize_t at = 0; at < got;) {
      ssize_t put =
          write(output_, keys + at, static_cast<std::size_t>(got - at));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;  // a full input buffer drops what does not fit
      at += put;
    }
  }

  // What the program has written: with kIfPolled, what the last poll found
  // (a pipe is read only when it has something, so its end this program
  // reads needs no O_NONBLOCK); with kNow, everything written so far. At
  // the end of the output the descriptor is closed, which leaves it out of
  // the poll.
  enum class Look { kIfPolled, kNow };
  void PassOutputOn(Look look) {
    char bytes[4096];
    while (output_ >= 0) {
      if (!readable_) {
        if (look == Look::kIfPolled) return;
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return;
      }
      readable_ = false;
      ssize_t got = read(output_, bytes, sizeof bytes);
      if (got > 0) {
        Show(ProgramTextReader().Read(std::string_view(bytes, got)));
        continue;
      }
      if (got < 0 && errno == EINTR) {
        readable_ = true;
        continue;
      }
      if (got < 0 && errno == EAGAIN) return;
      // The end of the output (EIO from a terminal nobody holds any more).
      Show(ProgramTextReader().Rest());
      close(output_);
      output_ = -1;
      keyboard_ = -1;
    }
  }

  // A terminal's own output processing has put a carriage return before
  // each line feed, as the user's modes have it; a pipe's line feeds go
  // back to column 1 too, as they would on this system's terminal.
  void Show(std::string text) {
    if (text.empty()) return;
    if (!on_terminal_) {
      for (std::size_t at = text.find('\n'); at != std::string::npos;
           at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
      }
    }
    watcher_.OnOutput(text);
  }

  pid_t pid_;
  bool own_group_;
  bool on_terminal_;
  int output_;
  int keyboard_;
  TapeProgramWatcher& watcher_;
  bool ended_ = false;
  MonotonicClock clock_;
  TapeProgramStop stop_{clock_};
  bool readable_ = false;  // the last poll found output to read
};

}  // namespace

unsigned RunTapeProgram(std::string_view volume_text, ListingCapture& listing,
                        TapeProgramWatcher& watcher) {
  SpawnSetup setup;
  ProgramTerminal terminal;
  bool on_terminal = watcher.TakeTerminal(terminal);
  if (on_terminal) {
    setup.output[0] = terminal.master;
    setup.output[1] = terminal.slave;
  } else if (pipe2(setup.output, O_CLOEXEC) != 0) {
    int failure = errno;
    listing.Discard();
    Raise(ErrorForSystemError(failure, ""), failure, "Tape");
  }
  // The listing is written into the run's own file, held open by the run:
  // never one opened by a name the tape program may have changed.
  posix_spawn_file_actions_adddup2(
      &setup.actions, static_cast<int>(listing.file()), STDOUT_FILENO);
  if (on_terminal) {
    // Opened by its name in the new session, the terminal becomes the
    // program's controlling terminal.
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO,
                                     terminal.slave_name.c_str(), O_RDWR, 0);
    if (terminal.keyboard_is_input) {
      posix_spawn_file_actions_adddup2(&setup.actions, STDERR_FILENO,
                                       STDIN_FILENO);
    }
  } else {
    posix_spawn_file_actions_adddup2(&setup.actions, setup.output[1],
                                     STDERR_FILENO);
  }
  // The program gets what the user set: signals ignored then stay ignored
  // (under nohup a hang-up must not cut a listing short), and the mask is
  // the one this program started with. Only what this program ignores for
  // itself goes back to the default.
  posix_spawnattr_setsigdefault(&setup.attributes, &IgnoredForThisProgram());
  posix_spawnattr_setsigmask(&setup.attributes, &StartupSignalMask());
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // On a terminal of its own the program leads a session of its own. With
  // a controlling terminal and none of its own it stays in the user's job,
  // with this one: it may ask on the terminal whatever standard input is,
  // and Ctrl-C, Ctrl-Z and fg reach it. Without one it gets a group of its
  // own, so that stopping it stops everything it started.
  bool own_group = on_terminal || !HasControllingTerminal();
  if (on_terminal) {
    flags |= POSIX_SPAWN_SETSID;
  } else if (own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attributes, 0);
  }
  posix_spawnattr_setflags(&setup.attributes, flags);

  std::vector<std::string> words = TapeArguments(volume_text);
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  int status = 0;
  bool signalled = false;
  {
    HeldSignals held;
    pid_t child;
    int failure = posix_spawnp(&child, arguments[0], &setup.actions,
                               &setup.attributes, arguments.data(), environ);
    if (failure != 0) {
      // No listing was ever written: none is left behind.
      listing.Discard();
      if (failure == ENOENT) {
        RaiseSaying(kIllegalFunctionCall, "Tape", "not found on PATH");
      }
      Raise(failure == ENOMEM ? kOutOfMemory : kIllegalFunctionCall, failure,
            "Tape");
    }
    close(setup.output[1]);
    setup.output[1] = -1;
    watcher.OnStarted(child);
    RunningProgram program(child, own_group, setup.output[0],
                           on_terminal ? &terminal : nullptr, watcher);
    setup.output[0] = -1;
    status = program.WaitFor(held);
    signalled = program.Signalled();
  }
  // The hold is over: an interrupt that came with the program's end (a
  // Ctrl-C reaches both) has been handled by now.
  CheckInterrupt();
  if (WIFSIGNALED(status) && !signalled) {
    // The listing reached the file-size limit the user set.
    Raise(WTERMSIG(status) == SIGXFSZ ? kDiskFull : kDeviceIoError);
  }
  return WIFEXITED(status) ? static_cast<unsigned>(WEXITSTATUS(status)) : 0;
}

}  // namespace kestrix
