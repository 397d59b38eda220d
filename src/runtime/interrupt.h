// Interrupts (Ctrl-C, a hang-up, a termination request) end the run at the
// next safe point, so the files are closed and the terminal is given back.
#ifndef KESTRIX_RUNTIME_INTERRUPT_H_
#define KESTRIX_RUNTIME_INTERRUPT_H_

namespace kestrix {

struct Interrupted {
  int signal;
};

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT from here on, unless they
// were ignored when the program started; SIGPIPE is
// ignored so a closed output reports an error instead of killing the run.
// `emergency` runs (async-signal-safely) if a second signal comes before the
// run has ended, and before a crash takes its default course.
void CatchInterrupts(void (*emergency)());

// The signal that asked the run to end, 0 when none did.
int PendingInterrupt();

// Throws Interrupted when a signal is pending.
void CheckInterrupt();

// Ends the process by the signal that interrupted it, with its default
// action, so the caller sees it as such (a shell reports 130 after Ctrl-C).
[[noreturn]] void EndBySignal(int signal);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INTERRUPT_H_
