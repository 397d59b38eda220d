// pty_run ROWS COLUMNS PROGRAM [ARGUMENT...]: runs the program on a new
// pseudo terminal of that size, in raw mode so that its bytes arrive as
// written, and copies everything it writes there to standard output. Ends
// with the program's exit status (128 + the signal that ended it).
#include <errno.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: pty_run ROWS COLUMNS PROGRAM [ARGUMENT...]\n", stderr);
    return 125;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(std::atoi(argv[1]));
  size.ws_col = static_cast<unsigned short>(std::atoi(argv[2]));
  termios modes{};
  cfmakeraw(&modes);
  int terminal;
  pid_t child = forkpty(&terminal, nullptr, &modes, &size);
  if (child < 0) {
    std::perror("pty_run: forkpty");
    return 125;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror("pty_run: exec");
    _exit(127);
  }
  char bytes[4096];
  for (;;) {
    ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    // EIO once the program and everything it started have closed the
    // terminal.
    if (got <= 0) break;
    if (fwrite(bytes, 1, static_cast<std::size_t>(got), stdout) !=
        static_cast<std::size_t>(got)) {
      return 125;
    }
  }
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::fflush(stdout);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
