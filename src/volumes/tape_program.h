// Running the backup software's Tape program for one volume.
#ifndef KESTRIX_VOLUMES_TAPE_PROGRAM_H_
#define KESTRIX_VOLUMES_TAPE_PROGRAM_H_

#include <string_view>

#include "volumes/listing_capture.h"

namespace kestrix {

struct ProgramTerminal;

// Told, while the tape program runs, what it writes for the user to see,
// and each time the wait wakes up for anything else (the terminal resized
// or continued after a stop), so the screen can be brought up to date.
class TapeProgramWatcher {
 public:
  virtual void OnOutput(std::string_view bytes) = 0;
  virtual void OnWake() = 0;
  // The tape program has stopped (it asked on a terminal it may not read,
  // or stopped itself) while this program has a controlling terminal: the
  // run stops with it as for Ctrl-Z, and this returns once continued.
  virtual void OnStopped() = 0;
  // A terminal of the program's own, when there is one for it (POSIX, the
  // screen drawn live); the call owns its descriptors from then on.
  virtual bool TakeTerminal(ProgramTerminal& /*terminal*/) { return false; }
  // The program runs as this process group.
  virtual void OnStarted(int /*group*/) {}

 protected:
  ~TapeProgramWatcher() = default;
};

// Runs
//   Tape Search *.* /p /s /v=<volume>
// found on PATH (on Windows, beside kestrix.exe first), with its standard
// output on the file `listing` holds open and its standard error shown to
// `watcher`, and waits for it to finish. No shell is involved, so nothing
// in the arguments is expanded or run. It gets the signal handling and the
// signal mask the user started this program with. On POSIX what it writes
// for the user is read from the locale's encoding into code page 437
// before `watcher` sees it.
//
// When the watcher gives it a terminal of its own (TakeTerminal), it runs
// in a session of its own with that terminal for its controlling terminal
// and standard error, and for its standard input when this program's is
// the user's terminal; the user's keys are copied into it as they come,
// Ctrl-C reaches it as SIGINT, and when it stops the run stops with it.
// Otherwise its standard error is a pipe, whose line feeds also go back to
// column 1, and it runs in the user's job while this program has a
// controlling terminal, or in a process group of its own without one (a
// stopped one is then waited for as a running one).
//
// Returns the exit status it ended with, for the caller to judge by the
// listing. A tape program killed by a signal this program did not send has
// left a cut-short listing: error 57, or error 61 when the signal was the
// file-size limit's. A program that cannot be started is error 5 (error 7
// when memory is short), and its listing is discarded: there is none. An
// interrupt stops the program (SIGTERM, and SIGKILL when it has not ended
// within two seconds or a second interrupt comes) and throws Interrupted once
// it has ended.
unsigned RunTapeProgram(std::string_view volume_text, ListingCapture& listing,
                        TapeProgramWatcher& watcher);

// The volume loop's one way to the tape program, so that its own logic can
// be tried against a tape program that is no process.
class TapeProgramRunner {
 public:
  // As RunTapeProgram.
  virtual unsigned Run(std::string_view volume_text, ListingCapture& listing,
                       TapeProgramWatcher& watcher) = 0;

 protected:
  ~TapeProgramRunner() = default;
};

// The real tape program: RunTapeProgram.
TapeProgramRunner& SystemTapeProgram();

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_TAPE_PROGRAM_H_
