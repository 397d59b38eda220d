// Interrupts (Ctrl-C, a hang-up, a termination request) end the run at the
// next safe point, so the records converted so far are written out, the
// files are closed and the terminal is given back. No number of signals
// throws records away; a run that must stop at once still has SIGKILL.
#ifndef KESTRIX_RUNTIME_INTERRUPT_H_
#define KESTRIX_RUNTIME_INTERRUPT_H_

namespace kestrix {

struct Interrupted {
  int signal;
};

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT from here on, unless they
// were ignored when the program started (they then stay ignored, for the
// tape program too). SIGPIPE and SIGXFSZ are ignored, so a closed output or
// the file-size limit is reported as an error instead of killing the run.
// `emergency` runs (async-signal-safely) before a crash takes its default
// course.
void CatchInterrupts(void (*emergency)());

// The signal that asked the run to end, 0 when none did.
int PendingInterrupt();

// True once a second interrupt has come: whatever is being waited for is
// not worth waiting for any longer.
bool InterruptedAgain();

// Throws Interrupted when a signal is pending.
void CheckInterrupt();

// Ends the process by the signal that interrupted it, with its default
// action, so the caller sees it as such (a shell reports 130 after Ctrl-C).
[[noreturn]] void EndBySignal(int signal);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INTERRUPT_H_
