#include "runtime/interrupt_posix.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/interrupt.h"
#include "runtime/sanitizer.h"

namespace kestrix {
namespace {

volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t interrupt_count = 0;
void (*emergency_restore)() = nullptr;
sigset_t startup_mask;
sigset_t ignored_for_this_program;

void OnSignal(int signal) {
  // The first signal decides how the run ends; later ones only hurry it.
  if (pending_signal == 0) pending_signal = signal;
  if (interrupt_count < 2) interrupt_count = interrupt_count + 1;
}

// A crash still gives the terminal back before the default action.
[[maybe_unused]] void OnCrash(int signal) {
  if (emergency_restore) emergency_restore();
  raise(signal);  // the handler was reset to the default on entry
}

}  // namespace

void CatchInterrupts(void (*emergency)()) {
  emergency_restore = emergency;
  sigprocmask(SIG_SETMASK, nullptr, &startup_mask);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One handler at a time: of signals that come together the first taken
  // (the lowest numbered) is the one the run ends by.
  sigemptyset(&action.sa_mask);
  for (int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a wait for the tape program or a blocked open must wake
  // up to notice.
  action.sa_flags = 0;
  for (int signal : kInterruptSignals) {
    // A signal ignored when the program starts (under nohup, or a
    // background job of a shell without job control) stays ignored.
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  sigemptyset(&ignored_for_this_program);
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    if (::signal(signal, SIG_IGN) != SIG_IGN) {
      sigaddset(&ignored_for_this_program, signal);
    }
  }
#if !KESTRIX_ADDRESS_SANITIZER
  // (A sanitizer reports crashes itself, from handlers of its own.)
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(signal, &crash, nullptr);
  }
#endif
}

bool InterruptPending() { return pending_signal != 0; }

int InterruptExitStatus() {
  return pending_signal != 0 ? 128 + pending_signal : 0;
}

bool InterruptedAgain() { return interrupt_count >= 2; }

void CheckInterrupt() {
  if (pending_signal != 0) throw Interrupted{};
}

const sigset_t& StartupSignalMask() { return startup_mask; }

const sigset_t& IgnoredForThisProgram() { return ignored_for_this_program; }

void EndAsInterrupted() {
  int signal = pending_signal;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace kestrix
