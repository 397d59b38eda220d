#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "runtime/interrupt.h"

namespace kestrix {
namespace {

volatile sig_atomic_t pending_signal = 0;
void (*emergency_restore)() = nullptr;

void OnSignal(int signal) {
  if (pending_signal != 0) {
    // Asked twice: the run is stuck somewhere, so leave now.
    if (emergency_restore) emergency_restore();
    _exit(128 + signal);
  }
  pending_signal = signal;
}

// A crash still gives the terminal back before the default action.
void OnCrash(int signal) {
  if (emergency_restore) emergency_restore();
  raise(signal);  // the handler was reset to the default on entry
}

}  // namespace

void CatchInterrupts(void (*emergency)()) {
  emergency_restore = emergency;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for the tape program must wake up to notice.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal ignored when the program starts (a background job of a
    // shell without job control) stays ignored.
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
#if !defined(__SANITIZE_ADDRESS__)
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

int PendingInterrupt() { return pending_signal; }

void CheckInterrupt() {
  if (pending_signal != 0) throw Interrupted{pending_signal};
}

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace kestrix
