// The command tail as the system hands it to the program, where it keeps
// one: the text after the program's name, as typed.
#ifndef KESTRIX_RUNTIME_COMMAND_LINE_H_
#define KESTRIX_RUNTIME_COMMAND_LINE_H_

#include <optional>
#include <string>

namespace kestrix {

// On Windows the text after the program's name on the command line, in
// code page 437 (a character it lacks becomes "?"), so that quotes reach
// the program as typed (/D"). None on POSIX, where the program gets only
// its arguments, already split and unquoted by the shell.
std::optional<std::string> RawCommandTail();

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_COMMAND_LINE_H_
