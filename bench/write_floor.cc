// The floor under a run of kestrix for one volume: only what no catalogue
// program can avoid. It runs the tape program into the listing file as
// kestrix does, reads the listing through a 64 KiB buffer, writes the
// given number of bytes (taken from the listing) to the catalogue file in
// 512-byte writes as the listing is read, and deletes the listing.
//
//   write_floor <listing> <catalogue> <bytes> [volumes]
//
// With a number of volumes it is the floor under a run of that many: the
// tape program runs for volumes 1, 2, ... in turn, each into the listing
// <listing>.<n>, which is read, its share of the bytes written (into the
// one catalogue, open for the whole run) and deleted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put <= 0) Fail("write");
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Lists volume `volume` into `listing`, reads it, writes `owed_total`
// bytes to `cat` as it is read, and deletes it.
void FloorOfVolume(const char* listing, int volume, int cat,
                   unsigned long long owed_total) {
  int out = open(listing, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) Fail(listing);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  std::string volume_switch = "/v=" + std::to_string(volume);
  char* arguments[] = {const_cast<char*>("Tape"),
                       const_cast<char*>("Search"),
                       const_cast<char*>("*.*"),
                       const_cast<char*>("/p"),
                       const_cast<char*>("/s"),
                       volume_switch.data(),
                       nullptr};
  pid_t child;
  if (posix_spawnp(&child, "Tape", &actions, nullptr, arguments, environ) != 0)
    Fail("Tape");
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  int status;
  waitpid(child, &status, 0);

  int in = open(listing, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(listing);
  struct stat info;
  fstat(in, &info);

  // Blocks go out straight from the input buffer: the floor builds no
  // record, so it copies nothing.
  static char input[64 * 1024];
  constexpr unsigned long long kBlock = 512;
  unsigned long long read_so_far = 0, blocks = 0;
  const unsigned long long all_blocks = owed_total / kBlock;
  for (ssize_t got; (got = read(in, input, sizeof input)) > 0;) {
    read_so_far += static_cast<unsigned long long>(got);
    // The catalogue keeps pace with the listing, as records would.
    unsigned long long owed =
        info.st_size > 0 ? all_blocks * read_so_far / info.st_size : 0;
    for (std::size_t from = 0; blocks < owed; ++blocks) {
      if (from + kBlock > sizeof input) from = 0;
      WriteAll(cat, input + from, kBlock);
      from += kBlock;
    }
  }
  for (; blocks < all_blocks; ++blocks) WriteAll(cat, input, kBlock);
  if (owed_total % kBlock != 0) WriteAll(cat, input, owed_total % kBlock);
  close(in);
  if (unlink(listing) != 0) Fail("unlink");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: write_floor <listing> <catalogue> <bytes> "
                 "[volumes]\n");
    return 2;
  }
  const char* listing = argv[1];
  const char* catalogue = argv[2];
  unsigned long long owed_total = std::strtoull(argv[3], nullptr, 10);
  int cat = open(catalogue, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (cat < 0) Fail(catalogue);
  if (argc == 4) {
    FloorOfVolume(listing, 1, cat, owed_total);
  } else {
    int volumes = std::atoi(argv[4]);
    // The catalogue's bytes shared out over the volumes, as many as
    // kestrix writes in all.
    unsigned long long share = volumes > 0 ? owed_total / volumes : 0;
    for (int volume = 1; volume <= volumes; ++volume) {
      unsigned long long owed =
          volume == volumes ? owed_total - share * (volumes - 1) : share;
      std::string name = std::string(listing) + "." + std::to_string(volume);
      FloorOfVolume(name.c_str(), volume, cat, owed);
    }
  }
  close(cat);
  return 0;
}
