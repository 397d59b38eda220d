// One run of the program, from the first drawing of the screen to the last
// closing of its files.
#ifndef KESTRIX_FRAME_PROGRAM_H_
#define KESTRIX_FRAME_PROGRAM_H_

#include <string>
#include <string_view>

namespace kestrix {

class Console;

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 1;  // reported by the error trap
inline constexpr int kExitUsage = 2;  // usage or tape-name message
// The files or the final screen could not be written out at the end of a
// run that reported no failure.
inline constexpr int kExitFinishFailed = 255;

// Runs on the command tail and returns the exit status; an interrupt gives
// the status of a program it ended (InterruptExitStatus). For status 1 or 2 `error_line` gets the line
// that says why on standard error, once the terminal is given back; for
// status 0 the line naming the words passed over as no switch, if any.
int RunProgram(std::string_view tail, Console& console,
               std::string* error_line = nullptr);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_PROGRAM_H_
