// Turns a file name as the user writes it (backslash between directories,
// the original platform's rules) into a name for the system's calls.
#ifndef KESTRIX_RUNTIME_FILE_NAME_H_
#define KESTRIX_RUNTIME_FILE_NAME_H_

#include <string>
#include <string_view>

namespace kestrix {

inline constexpr std::size_t kMaxPathLength = 129;

// Checks the name before any system call: error 64 for a bad name (the
// original platform's rules, by which a file part with nothing before its
// dot, or a device's name such as CON or LPT1, is one too), error 68 for a
// drive that is not there (on POSIX any drive letter: there are no drives).
// Returns the name in system form (SystemFormOfName): on POSIX in the
// encoding the arguments came in (UseArgumentEncoding), each backslash
// turned into a slash and its directories found ignoring case; the file's
// own name is left as it is.
std::string SystemFileName(std::string_view name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_FILE_NAME_H_
