// What the POSIX side of the program needs to know of the interrupt
// handling: which signals end a run, and what the program started with.
#ifndef KESTRIX_RUNTIME_INTERRUPT_POSIX_H_
#define KESTRIX_RUNTIME_INTERRUPT_POSIX_H_

#include <signal.h>

namespace kestrix {

inline constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal mask the program started with, for the programs it starts.
const sigset_t& StartupSignalMask();

// The signals this program ignores for itself that the user had not
// ignored (SIGPIPE, SIGXFSZ): the programs it starts get them at their
// default.
const sigset_t& IgnoredForThisProgram();

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INTERRUPT_POSIX_H_
