// Preloaded into kestrix (LD_PRELOAD) by the terminal tests, to make the
// conversion of a listing last as long as a test needs: every read of a
// regular file past its first buffer waits before it is made. The n-th
// such read writes the file held<n> in the directory named by
// KESTRIX_HELD_READS and waits until go<n>, or go-all, stands there. Only
// the process named kestrix is held; the tape program it starts, which
// inherits the preload, reads as it always does.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

// The listing reader's buffer: reads as small as the C library's own are
// left alone.
constexpr size_t kHeldReadSize = 64 * 1024;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool IsKestrix() {
  static const bool is_kestrix =
      std::strcmp(program_invocation_short_name, "kestrix") == 0;
  return is_kestrix;
}

void HoldUntilLetGo(const char* directory, int number) {
  std::string base = std::string(directory) + "/";
  std::string held = base + "held" + std::to_string(number);
  int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
  std::string go = base + "go" + std::to_string(number);
  std::string all = base + "go-all";
  const timespec pause = {0, 20 * 1000 * 1000};
  while (!Exists(go) && !Exists(all)) nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" ssize_t read(int fd, void* data, size_t size) {
  static const ReadCall real = reinterpret_cast<ReadCall>(
      reinterpret_cast<void*>(dlsym(RTLD_NEXT, "read")));
  static int held = 0;
  const char* directory = std::getenv("KESTRIX_HELD_READS");
  if (directory != nullptr && size >= kHeldReadSize && IsKestrix()) {
    int saved = errno;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        lseek(fd, 0, SEEK_CUR) > 0) {
      HoldUntilLetGo(directory, ++held);
    }
    errno = saved;
  }
  return real(fd, data, size);
}
