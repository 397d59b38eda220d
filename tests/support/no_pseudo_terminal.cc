// Preloaded into kestrix (LD_PRELOAD) by the terminal tests, as on a
// system whose pseudo-terminals have all been taken: every posix_openpt
// fails with EAGAIN, and the tape program shares the user's terminal.
#include <errno.h>

extern "C" int posix_openpt(int) {
  errno = EAGAIN;
  return -1;
}
