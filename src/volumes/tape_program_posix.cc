#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "runtime/file_name.h"
#include "runtime/file_system.h"
#include "runtime/file_system_posix.h"
#include "runtime/interrupt.h"
#include "runtime/interrupt_posix.h"
#include "runtime/run_error.h"
#include "volumes/tape_program.h"

extern char** environ;

namespace kestrix {
namespace {

// How long a tape program asked to stop may take before it is killed.
constexpr double kGraceSeconds = 2.0;

// The descriptors and spawn settings, released however the call is left.
struct SpawnSetup {
  int listing = -1;
  int output[2] = {-1, -1};  // the tape program's standard error
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    for (int fd : {listing, output[0], output[1]}) {
      if (fd >= 0) close(fd);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void OnChildEnded(int) {}

bool HasControllingTerminal() {
  int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  close(terminal);
  return true;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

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
  RunningProgram(pid_t pid, bool own_group, int output,
                 TapeProgramWatcher& watcher)
      : pid_(pid), own_group_(own_group), output_(output), watcher_(watcher) {}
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
      pid_t ended =
          waitpid(pid_, &status, own_group_ ? WNOHANG : WNOHANG | WUNTRACED);
      if (ended == pid_ && WIFSTOPPED(status)) {
        // Stopped in the user's job: the user sees the job stopped and
        // continues it with fg, which continues the program too (sent
        // again for one continued by a signal to this process alone).
        PassOutputOn();
        watcher_.OnStopped();
        kill(pid_, SIGCONT);
        watcher_.OnWake();
        continue;
      }
      if (ended == pid_ || (ended < 0 && errno != EINTR)) {
        ended_ = true;
        PassOutputOn();
        return ended == pid_ ? status : 0;
      }
      PassOutputOn();
      Sleep(held);
      watcher_.OnWake();
    }
  }

  bool Signalled() const { return signalled_; }

 private:
  // SIGTERM on the first interrupt; SIGKILL when the program has not ended
  // in the grace period or the user asked again.
  void StopIfAsked() {
    if (!InterruptPending()) return;
    if (!signalled_) {
      Signal(SIGTERM);
      // A stopped program would hold the request until the grace period
      // is over and it is killed: it is continued to act on it.
      Signal(SIGCONT);
      signalled_ = true;
      kill_at_ = Now() + kGraceSeconds;
    }
    if (!killed_ && (InterruptedAgain() || Now() >= kill_at_)) {
      Signal(SIGKILL);
      killed_ = true;
    }
  }

  // A tape program in a group of its own is stopped with everything it
  // started; otherwise only the program itself can be reached.
  void Signal(int signal) { kill(own_group_ ? -pid_ : pid_, signal); }

  // Until a held signal comes, the output has something to read, or the
  // grace period is over.
  void Sleep(const HeldSignals& held) {
    pollfd watched{output_, POLLIN, 0};
    timespec timeout{};
    timespec* until = nullptr;
    if (signalled_ && !killed_) {
      double left = kill_at_ - Now();
      if (left < 0) left = 0;
      timeout.tv_sec = static_cast<time_t>(left);
      timeout.tv_nsec = static_cast<long>((left - timeout.tv_sec) * 1e9);
      until = &timeout;
    }
    ppoll(&watched, 1, until, &held.saved_mask());
  }

  // Everything the program has written so far. At the end of the output
  // the descriptor is closed, which leaves it out of the poll.
  void PassOutputOn() {
    char bytes[4096];
    while (output_ >= 0) {
      ssize_t got = read(output_, bytes, sizeof bytes);
      if (got > 0) {
        watcher_.OnOutput(std::string_view(bytes, got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      close(output_);
      output_ = -1;
    }
  }

  pid_t pid_;
  bool own_group_;
  int output_;
  TapeProgramWatcher& watcher_;
  bool ended_ = false;
  bool signalled_ = false;
  bool killed_ = false;
  double kill_at_ = 0;
};

}  // namespace

unsigned RunTapeProgram(std::string_view volume_text, std::string_view listing,
                        TapeProgramWatcher& watcher) {
  std::string path = SystemFileName(listing);
  SpawnSetup setup;
  FileHandle listing_file;
  RaiseIfFailed(OpenSystemFile(path, OpenFor::kOutput, listing_file), path);
  setup.listing = static_cast<int>(listing_file);
  if (pipe2(setup.output, O_CLOEXEC) != 0) {
    int failure = errno;
    unlink(path.c_str());
    Raise(ErrorForSystemError(failure, path), failure, path);
  }
  fcntl(setup.output[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_adddup2(&setup.actions, setup.listing,
                                   STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, setup.output[1],
                                   STDERR_FILENO);
  // The program gets what the user set: signals ignored then stay ignored
  // (under nohup a hang-up must not cut a listing short), and the mask is
  // the one this program started with. Only what this program ignores for
  // itself goes back to the default.
  posix_spawnattr_setsigdefault(&setup.attributes, &IgnoredForThisProgram());
  posix_spawnattr_setsigmask(&setup.attributes, &StartupSignalMask());
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // With a controlling terminal the program stays in the user's job, with
  // this one: it may ask on the terminal whatever standard input is, and
  // Ctrl-C, Ctrl-Z and fg reach it. Without one it gets a group of its
  // own, so that stopping it stops everything it started.
  bool own_group = !HasControllingTerminal();
  if (own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attributes, 0);
  }
  posix_spawnattr_setflags(&setup.attributes, flags);

  std::string volume_switch = "/v=" + std::string(volume_text);
  char* arguments[] = {const_cast<char*>("Tape"),
                       const_cast<char*>("Search"),
                       const_cast<char*>("*.*"),
                       const_cast<char*>("/p"),
                       const_cast<char*>("/s"),
                       volume_switch.data(),
                       nullptr};
  int status = 0;
  bool signalled = false;
  {
    HeldSignals held;
    pid_t child;
    int failure = posix_spawnp(&child, "Tape", &setup.actions,
                               &setup.attributes, arguments, environ);
    if (failure != 0) {
      // No listing was ever written: none is left behind.
      unlink(path.c_str());
      if (failure == ENOENT) {
        RaiseSaying(kIllegalFunctionCall, "Tape", "not found on PATH");
      }
      Raise(failure == ENOMEM ? kOutOfMemory : kIllegalFunctionCall, failure,
            "Tape");
    }
    close(setup.listing);
    setup.listing = -1;
    close(setup.output[1]);
    setup.output[1] = -1;
    RunningProgram program(child, own_group, setup.output[0], watcher);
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
