#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "runtime/file_name.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"
#include "runtime/system_errors.h"
#include "volumes/tape_program.h"

extern char** environ;

namespace kestrix {
namespace {

// Closes the descriptor and releases the spawn settings however the call
// is left.
struct SpawnSetup {
  int listing = -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    if (listing >= 0) close(listing);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

void OnChildEnded(int) {}

// The signals that end a run, and SIGCHLD, held back from the spawn until
// the wait: an interrupt that comes in between is then still seen by the
// wait, which stops the child at once.
class HeldSignals {
 public:
  HeldSignals() {
    struct sigaction action {};
    action.sa_handler = OnChildEnded;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &saved_child_action_);
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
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

  // Waits for the child to end; an interrupt stops it with SIGTERM first.
  void WaitFor(pid_t child) {
    bool stopped = false;
    for (;;) {
      if (PendingInterrupt() != 0 && !stopped) {
        kill(child, SIGTERM);
        stopped = true;
      }
      int status;
      pid_t ended = waitpid(child, &status, WNOHANG);
      if (ended == child || (ended < 0 && errno != EINTR)) break;
      // Lets the held signals in, and sleeps until one of them comes.
      sigsuspend(&saved_mask_);
    }
  }

 private:
  sigset_t saved_mask_;
  struct sigaction saved_child_action_ {};
};

}  // namespace

void RunTapeProgram(std::string_view volume_text, std::string_view listing) {
  std::string path = SystemFileName(listing);
  SpawnSetup setup;
  setup.listing =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (setup.listing < 0) RaiseSystemError(errno, path);
  posix_spawn_file_actions_adddup2(&setup.actions, setup.listing,
                                   STDOUT_FILENO);
  // The program starts with the usual signal handling, whatever this one
  // has set for itself.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string volume_switch = "/v=" + std::string(volume_text);
  char* arguments[] = {const_cast<char*>("Tape"),
                       const_cast<char*>("Search"),
                       const_cast<char*>("*.*"),
                       const_cast<char*>("/p"),
                       const_cast<char*>("/s"),
                       volume_switch.data(),
                       nullptr};
  HeldSignals held;
  pid_t child;
  int failure = posix_spawnp(&child, "Tape", &setup.actions, &setup.attributes,
                             arguments, environ);
  if (failure != 0)
    Raise(failure == ENOMEM ? kOutOfMemory : kIllegalFunctionCall);
  close(setup.listing);
  setup.listing = -1;
  held.WaitFor(child);
  CheckInterrupt();
}

}  // namespace kestrix
