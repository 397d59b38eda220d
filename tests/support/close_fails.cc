// Preloaded into a program, makes every close() of the file named by
// CLOSE_FAILS_FOR (its last name, as "T.FIL") report EIO, as a disk that
// fails to write back what it held does. The descriptor is closed all the
// same, as the system does.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>

#include "open_on.h"

namespace {

using CloseCall = int (*)(int);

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
