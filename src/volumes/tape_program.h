// Running the backup software's Tape program for one volume.
#ifndef KESTRIX_VOLUMES_TAPE_PROGRAM_H_
#define KESTRIX_VOLUMES_TAPE_PROGRAM_H_

#include <string_view>

namespace kestrix {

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

 protected:
  ~TapeProgramWatcher() = default;
};

// Creates or empties the listing file, then runs
//   Tape Search *.* /p /s /v=<volume>
// found on PATH (on Windows, beside kestrix.exe first), with its standard
// output in that file and its standard error shown to `watcher`, and waits
// for it to finish. No shell is involved, so nothing in the arguments is
// expanded or run. It gets the signal handling and the signal mask the user
// started this program with.
// While this program has a controlling terminal the tape program runs in
// its job, so that it can ask the user and Ctrl-C and Ctrl-Z reach it, and
// when it stops the run stops with it; without one it runs in a process
// group of its own, and a stopped one is waited for as a running one.
//
// Returns the exit status it ended with, for the caller to judge by the
// listing. A tape program killed by a signal this program did not send has
// left a cut-short listing: error 57, or error 61 when the signal was the
// file-size limit's. A program that cannot be started is error 5 (error 7
// when memory is short), and leaves no listing file. An interrupt stops
// the program (SIGTERM, and SIGKILL when it has not ended within two
// seconds or a second interrupt comes) and throws Interrupted once it has
// ended.
unsigned RunTapeProgram(std::string_view volume_text, std::string_view listing,
                        TapeProgramWatcher& watcher);

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_TAPE_PROGRAM_H_
