// Opening the run's files on a POSIX system, the one way for all of them.
#ifndef KESTRIX_RUNTIME_OPEN_FILE_POSIX_H_
#define KESTRIX_RUNTIME_OPEN_FILE_POSIX_H_

#include <string>

namespace kestrix {

// Opens `path` (in system form) with `flags`, never following a symbolic
// link in the last place of the name (a link there is in the way, error 75:
// the file it points to is not touched), never taking a terminal as the
// controlling one, and closed for the programs the run starts. An open that
// a signal cuts short is the interrupt, not a failure. Any other failure is
// raised as the program's error for it.
int OpenFile(const std::string& path, int flags);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_OPEN_FILE_POSIX_H_
