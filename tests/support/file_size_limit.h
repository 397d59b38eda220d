// A limit on the size of the files a test's process, or a piece of the
// test run in a child process, writes: to make a write fail on demand.
// POSIX's alone.
#ifndef KESTRIX_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define KESTRIX_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kestrix {

// Limits the files this process and the programs it starts write to
// `limit` bytes, the limit's signal ignored: a write past it fails.
inline void LimitFileSizes(rlim_t limit) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limits{limit, limit};
  setrlimit(RLIMIT_FSIZE, &limits);
}

// Runs `body` in a child process under a file-size limit of `limit`
// bytes, the limit's signal ignored; the child's exit status: 0 when
// `body` returned true.
inline int UnderFileSizeLimit(rlim_t limit, const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0) {
    LimitFileSizes(limit);
    _exit(body() ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
