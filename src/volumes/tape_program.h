// Running the backup software's Tape program for one volume.
#ifndef KESTRIX_VOLUMES_TAPE_PROGRAM_H_
#define KESTRIX_VOLUMES_TAPE_PROGRAM_H_

#include <string_view>

namespace kestrix {

// Creates or empties the listing file, then runs
//   Tape Search *.* /p /s /v=<volume>
// found on PATH, with its standard output in that file, and waits for it to
// finish; its exit status is not looked at. No shell is involved, so
// nothing in the arguments is expanded or run. A program that cannot be
// started is error 5 (error 7 when memory is short). An interrupt stops the
// program and throws Interrupted once it has ended.
void RunTapeProgram(std::string_view volume_text, std::string_view listing);

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_TAPE_PROGRAM_H_
