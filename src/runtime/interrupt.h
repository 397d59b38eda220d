// Interrupts (Ctrl-C, a hang-up, a termination request; Ctrl-Break and a
// closed console on Windows) end the run at the next safe point, so the
// records converted so far are written out, the files are closed and the
// terminal is given back. No number of interrupts throws records away; a
// run that must stop at once still has SIGKILL (or the task manager).
#ifndef KESTRIX_RUNTIME_INTERRUPT_H_
#define KESTRIX_RUNTIME_INTERRUPT_H_

namespace kestrix {

// Thrown where a run notices that it was interrupted.
struct Interrupted {};

// Catches the interrupts from here on. On POSIX: SIGINT, SIGTERM, SIGHUP
// and SIGQUIT, unless they were ignored when the program started (they
// then stay ignored, for the tape program too); SIGPIPE and SIGXFSZ are
// ignored, so a closed output or the file-size limit is reported as an
// error instead of killing the run. On Windows: Ctrl-C, Ctrl-Break and
// the console's closing. `emergency` runs (async-signal-safely) before a
// crash takes its default course.
void CatchInterrupts(void (*emergency)());

// True once an interrupt has asked the run to end.
bool InterruptPending();

// The exit status of a program ended by the pending interrupt, as the
// system reports it: 128 + the signal's number on POSIX (130 after Ctrl-C),
// 0xC000013A on Windows. 0 when no interrupt is pending.
int InterruptExitStatus();

// True once a second interrupt has come: whatever is being waited for is
// not worth waiting for any longer.
bool InterruptedAgain();

// Throws Interrupted when an interrupt is pending.
void CheckInterrupt();

// Ends the process the way the pending interrupt ends a program, so the
// caller sees it as such: by the signal with its default action on POSIX
// (a shell reports 130 after Ctrl-C), with InterruptExitStatus on Windows.
[[noreturn]] void EndAsInterrupted();

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INTERRUPT_H_
