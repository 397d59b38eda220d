// Finds the directories of a file name the way the original platform's
// file system does: ignoring case.
#ifndef KESTRIX_RUNTIME_DIRECTORY_CASE_H_
#define KESTRIX_RUNTIME_DIRECTORY_CASE_H_

#include <string>
#include <string_view>

namespace kestrix {

// Spells each directory of `name` (in system form) as it is on disk: the
// directory of the exact name when there is one, otherwise the one
// directory whose name matches ignoring the case of letters; two or more
// such are error 76. The last part, the file itself, and directories not
// found are left as written, for the system call to report.
std::string MatchDirectoryCase(std::string_view name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_DIRECTORY_CASE_H_
