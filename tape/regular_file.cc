/*
 * Opens a file for reading, refuses what is not a regular file, and can note size and modification
 * time from that same open file. On Windows both overloads open a stream and share one check;
 * elsewhere a descriptor is opened and checked first, and becomes a stream last.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tape {

#ifdef _WIN32
namespace {

// The file `fopen` or `_wfopen` gave, kept when it is a regular file.
std::FILE* KeptIfRegular(std::FILE* in, std::string& why, ImageStamp* stamp) {
  if (in == nullptr) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct _stat64 info;
  if (_fstat64(_fileno(in), &info) != 0 || (info.st_mode & _S_IFREG) == 0) {
    why = "it is not a regular file";
    std::fclose(in);
    return nullptr;
  }
  // Only whole seconds are set here; the nanoseconds keep the value the caller gave.
  if (stamp != nullptr) {
    stamp->size = static_cast<std::uint64_t>(info.st_size);
    stamp->modified_seconds = info.st_mtime;
  }
  return in;
}

}  // namespace

std::FILE* OpenRegularFile(const char* name, std::string& why,
                           ImageStamp* stamp) {
  return KeptIfRegular(std::fopen(name, "rb"), why, stamp);
}

std::FILE* OpenRegularFile(const wchar_t* name, std::string& why,
                           ImageStamp* stamp) {
  return KeptIfRegular(_wfopen(name, L"rb"), why, stamp);
}
#else
std::FILE* OpenRegularFile(const char* name, std::string& why,
                           ImageStamp* stamp) {
  // Without O_NONBLOCK, opening a pipe that has no writer would wait here, before its type could
  // be checked.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "it is not a regular file";
    close(fd);
    return nullptr;
  }
  if (stamp != nullptr) {
    stamp->size = static_cast<std::uint64_t>(info.st_size);
    stamp->modified_seconds = info.st_mtim.tv_sec;
    stamp->modified_nanoseconds = info.st_mtim.tv_nsec;
  }
  // Non-blocking served the open alone; the other status flags are kept.
  int flags = fcntl(fd, F_GETFL);
  std::FILE* in = nullptr;
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    in = fdopen(fd, "rb");
  }
  // Reached when either fcntl or fdopen fails; no stream owns the descriptor then, so it is closed
  // here.
  if (in == nullptr) {
    why = std::strerror(errno);
    close(fd);
  }
  return in;
}
#endif

}  // namespace tape
