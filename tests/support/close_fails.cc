// Preloaded into a program, makes every close() of the file named by
// CLOSE_FAILS_FOR (its last name, as "T.FIL") report EIO, as a disk that
// fails to write back what it held does. The descriptor is closed all the
// same, as the system does.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

namespace {

using CloseCall = int (*)(int);

// Whether the descriptor is open on the file whose last name is `name`.
bool OpenOn(int fd, const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  const char* slash = strrchr(target, '/');
  return strcmp(slash ? slash + 1 : target, name) == 0;
}

}  // namespace

extern "C" int close(int fd) {
  static CloseCall real_close =
      reinterpret_cast<CloseCall>(dlsym(RTLD_NEXT, "close"));
  const char* name = getenv("CLOSE_FAILS_FOR");
  bool fails = name != nullptr && OpenOn(fd, name);
  int result = real_close(fd);
  if (!fails || result != 0) return result;
  errno = EIO;
  return -1;
}
