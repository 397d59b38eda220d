// One run of the program, from the first drawing of the screen to the last
// closing of its files.
#ifndef KESTRIX_FRAME_PROGRAM_H_
#define KESTRIX_FRAME_PROGRAM_H_

#include <string>
#include <string_view>

namespace kestrix {

class Console;
class TapeProgramRunner;

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 1;  // reported by the error trap
inline constexpr int kExitUsage = 2;  // usage or tape-name message
// The files or the final screen could not be written out at the end of a
// run that reported no failure on the screen; also the answer to --help or
// --version could not be written.
inline constexpr int kExitFinishFailed = 255;

// How a run ended: its exit status, and the one line for standard error,
// to be written once the terminal is given back (empty for none).
struct Outcome {
  // An interrupt gives the status of a program it ended
  // (InterruptExitStatus).
  int status = kExitNormal;
  // For status 1 or 2 the line that says why; for status 0 the line naming
  // the words passed over as no switch, if any; for 255 what could not be
  // written.
  std::string error_line;
};

// Runs on the command tail, each volume listed by `tape`.
Outcome RunProgram(std::string_view tail, Console& console,
                   TapeProgramRunner& tape);
// Runs on the command tail with the tape program found on PATH.
Outcome RunProgram(std::string_view tail, Console& console);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_PROGRAM_H_
