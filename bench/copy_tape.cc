// A tape program for the benchmarks that does nothing but copy a listing
// prepared beforehand, the file KESTRIX_BENCH_LISTING names, to standard
// output, whatever it is asked: timed under kestrix and under its floor
// alike, it adds the same small cost to both, so that their ratio is the
// conversion's own and not hidden by the cost of the stand-in Tape
// program reading a tape image.
//
//   KESTRIX_BENCH_LISTING=<listing> copy_tape [anything]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* name = std::getenv("KESTRIX_BENCH_LISTING");
  if (name == nullptr) {
    std::fprintf(stderr, "copy_tape: KESTRIX_BENCH_LISTING is not set\n");
    return 2;
  }
  int in = open(name, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(name);
    return 1;
  }
  static char buffer[64 * 1024];
  for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;) {
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = write(STDOUT_FILENO, buffer + put,
                            static_cast<std::size_t>(got - put));
      if (wrote <= 0) {
        std::perror("copy_tape: write");
        return 1;
      }
      put += wrote;
    }
  }
  close(in);
  return 0;
}
