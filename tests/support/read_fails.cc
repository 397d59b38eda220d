// Preloaded into a program, makes reading the file named by READ_FAILS_FOR
// (its last name, as "t.img") through stdio fail with EIO once the first
// READ_FAILS_AFTER bytes of it have been read, as a damaged disk does: a
// read that reaches that point gets the bytes before it, the next one none
// and the stream's error.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using ReadCall = size_t (*)(void*, size_t, size_t, FILE*);

// Whether the descriptor is open on the file whose last name is `name`.
bool OpenOn(int fd, const char* name) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  const char* slash = strrchr(target, '/');
  return strcmp(slash ? slash + 1 : target, name) == 0;
}

}  // namespace

extern "C" size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  static ReadCall real_fread =
      reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "fread"));
  const char* name = getenv("READ_FAILS_FOR");
  const char* after = getenv("READ_FAILS_AFTER");
  if (name == nullptr || after == nullptr || size == 0 ||
      !OpenOn(fileno(stream), name)) {
    return real_fread(buffer, size, count, stream);
  }
  off_t at = ftello(stream);
  off_t good = static_cast<off_t>(strtoll(after, nullptr, 10));
  if (at < 0 || at >= good) {
    // The stream's error, as a read that failed leaves it.
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
    return 0;
  }
  size_t left = static_cast<size_t>(good - at) / size;
  return real_fread(buffer, size, count < left ? count : left, stream);
}
