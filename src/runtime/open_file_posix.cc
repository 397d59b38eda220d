/*
 * Opens a file with the caller's flags plus three fixed ones, and tries again after a signal if
 * CheckInterrupt returns instead of leaving the loop.
 */
#include "runtime/open_file_posix.h"

#include <errno.h>
#include <fcntl.h>

#include "runtime/interrupt.h"
#include "runtime/system_errors.h"

namespace kestrix {

int OpenFile(const std::string& path, int flags) {
  for (;;) {
    int fd =
        open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) RaiseSystemError(errno, path);
    CheckInterrupt();
  }
}

}  // namespace kestrix
