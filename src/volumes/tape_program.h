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

 protected:
  ~TapeProgramWatcher() = default;
};

// Creates or empties the listing file, then runs
//   Tape Search *.* /p /s /v=<volume>
// found on PATH, with its standard output in that file and its standard
// error shown to `watcher`, and waits for it to finish. No shell is
// involved, so nothing in the arguments is expanded or run. It gets the
// signal handling and the signal mask the user started this program with.
//
// Its exit status is not looked at, but a tape program killed by a signal
// this program did not send has left a cut-short listing: error 57. A
// program that cannot be started is error 5 (error 7 when memory is short),
// and leaves no listing file. An interrupt stops the program (SIGTERM, and
// SIGKILL when it has not ended within two seconds or a second interrupt
// comes) and throws Interrupted once it has ended.
void RunTapeProgram(std::string_view volume_text, std::string_view listing,
                    TapeProgramWatcher& watcher);

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_TAPE_PROGRAM_H_
