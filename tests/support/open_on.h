// For the preloaded libraries that make one file fail: which file a
// descriptor is open on, by its last name, as the system shows it.
#ifndef KESTRIX_TESTS_SUPPORT_OPEN_ON_H_
#define KESTRIX_TESTS_SUPPORT_OPEN_ON_H_

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

// Whether the descriptor is open on the file whose last name is `name`.
inline bool OpenOn(int fd, const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  const char* slash = strrchr(target, '/');
  return strcmp(slash ? slash + 1 : target, name) == 0;
}

#endif  // KESTRIX_TESTS_SUPPORT_OPEN_ON_H_
