// Preloaded into kestrix (LD_PRELOAD) by the terminal tests: every open of
// /dev/tty by the process named kestrix adds a line to the file named by
// KESTRIX_TTY_OPENS, so that a test can count them. The tape program it
// starts, which inherits the preload, is left out.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using OpenCall = int (*)(const char*, int, ...);

void Count(const char* path) {
  const char* log = std::getenv("KESTRIX_TTY_OPENS");
  if (log == nullptr || std::strcmp(path, "/dev/tty") != 0 ||
      std::strcmp(program_invocation_short_name, "kestrix") != 0) {
    return;
  }
  int saved = errno;
  static const OpenCall real_open = reinterpret_cast<OpenCall>(
      reinterpret_cast<void*>(dlsym(RTLD_NEXT, "open")));
  int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = write(fd, "/dev/tty\n", 9);
    (void)ignored;
    close(fd);
  }
  errno = saved;
}

// The open named `name` of the C library, after the count: `more` holds
// the mode when the flags ask for one.
int Open(const char* name, const char* path, int flags, va_list more) {
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(more, mode_t) : 0;
  Count(path);
  OpenCall real = reinterpret_cast<OpenCall>(
      reinterpret_cast<void*>(dlsym(RTLD_NEXT, name)));
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  int fd = Open("open", path, flags, more);
  va_end(more);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  int fd = Open("open64", path, flags, more);
  va_end(more);
  return fd;
}
