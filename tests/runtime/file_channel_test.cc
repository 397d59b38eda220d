#include "runtime/file_channel.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "failing_allocation.h"
#include "run_error_matchers.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

TEST(FileChannelTest, OutputIsWrittenIn512ByteBlocks) {
  ScratchDir scratch;
  FileChannel channel;
  channel.OpenOutput("OUT.FIL");
  channel.Write(std::string(511, 'a'));
  EXPECT_EQ(fs::file_size("OUT.FIL"), 0u);
  channel.Write("bc");
  EXPECT_EQ(fs::file_size("OUT.FIL"), 512u);
  channel.Write(std::string(1100, 'd'));
  EXPECT_EQ(fs::file_size("OUT.FIL"), 1536u);
  channel.Close();
  EXPECT_EQ(ReadFile("OUT.FIL"),
            std::string(511, 'a') + "bc" + std::string(1100, 'd'));
  channel.Close();  // closing a closed channel does nothing
  EXPECT_FALSE(channel.IsOpen());
}

TEST(FileChannelTest, OpeningForOutputEmptiesAnExistingFile) {
  ScratchDir scratch;
  WriteFile("OLD.HED", "old records\r\n");
  FileChannel channel;
  channel.OpenOutput("OLD.HED");
  channel.Close();
  EXPECT_EQ(ReadFile("OLD.HED"), "");
}

TEST(FileChannelTest, InputComesThroughTheBuffer) {
  ScratchDir scratch;
  std::string bytes(kInputBufferSize + 10, 'x');
  WriteFile("T.1", bytes);
  FileChannel channel;
  channel.OpenInput("T.1");
  std::string read;
  for (std::string_view part = channel.Buffered(); !part.empty();
       part = channel.Buffered()) {
    read += part;
    channel.Take(part.size());
  }
  EXPECT_EQ(read, bytes);
  channel.Close();
}

#ifndef _WIN32
// Memory running out part of the way through opening a listing (its 64 KiB
// buffer above all) leaves no file open.
TEST(FileChannelTest, OpeningThatRunsOutOfMemoryLeavesNoFileOpen) {
  ScratchDir scratch;
  WriteFile("T.1", "a listing\r\n");
  int next = NextDescriptor();
  int calls = FailEachAllocationIn(
      [] {
        FileChannel channel;
        channel.OpenInput("T.1");
      },
      [next] { EXPECT_EQ(NextDescriptor(), next); });
  EXPECT_GT(calls, 1);
  EXPECT_EQ(NextDescriptor(), next);
}
#endif

// Only the no-file value means no file: a Windows handle is a number of
// any sign. The one here is the current thread's on Windows, which closing
// leaves alone, and no descriptor on POSIX.
TEST(FileChannelTest, HandleOfAnySignIsAnOpenFile) {
  FileChannel channel;
  channel.Adopt(-2, "T.FIL");
  EXPECT_TRUE(channel.IsOpen());
  channel.Abandon();
  EXPECT_FALSE(channel.IsOpen());
}

TEST(FileChannelTest, FailuresHaveTheirNumbers) {
  ScratchDir scratch;
  fs::create_directory("SUB.FIL");
  fs::create_directory("DIR");
  FileChannel channel;
  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  } cases[] = {
      {"missing input", [&] { channel.OpenInput("GONE.1"); }, 53},
      {"input in a missing directory", [&] { channel.OpenInput("NODIR\\T.1"); },
       76},
      {"output in a missing directory",
       [&] { channel.OpenOutput("NODIR\\T.FIL"); }, 76},
      {"a directory in the way of output",
       [&] { channel.OpenOutput("SUB.FIL"); }, 75},
      {"a directory opened as input", [&] { channel.OpenInput("DIR"); }, 75},
      {"a bad name", [&] { channel.OpenOutput("A.B.FIL"); }, 64},
      {"deleting a missing file", [] { KillFile("GONE.1"); }, 53},
      {"deleting a directory", [] { KillFile("DIR"); }, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy(c.step), c.error) << c.what;
    EXPECT_FALSE(channel.IsOpen()) << c.what;
  }
}

TEST(FileChannelTest, CloseAllClosesEveryFile) {
  ScratchDir scratch;
  RunFiles files;
  files.catalogue.OpenOutput("T.FIL");
  files.header.OpenOutput("T.HED");
  files.catalogue.Write("fil");
  files.header.Write("hed");
  files.CloseAll();
  EXPECT_FALSE(files.catalogue.IsOpen());
  EXPECT_FALSE(files.header.IsOpen());
  EXPECT_EQ(ReadFile("T.FIL"), "fil");
  EXPECT_EQ(ReadFile("T.HED"), "hed");
}

#ifndef _WIN32
// (Links and limits on the file size are POSIX's to stage.)

// Runs `body` in a child process under a file-size limit of `limit`
// bytes, the limit's signal ignored; the child's exit status.
int UnderFileSizeLimit(rlim_t limit, const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limits{limit, limit};
    setrlimit(RLIMIT_FSIZE, &limits);
    _exit(body() ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A failure on one file does not keep the others from being written
// out: the first failure is raised once every file was closed.
TEST(FileChannelTest, CloseAllGoesOnPastAFailingFile) {
  ScratchDir scratch;
  EXPECT_EQ(UnderFileSizeLimit(
                3,
                [] {
                  RunFiles files;
                  files.listing.OpenOutput("T.1");
                  files.catalogue.OpenOutput("T.FIL");
                  files.header.OpenOutput("T.HED");
                  files.listing.Write("lost\r\n");
                  files.catalogue.Write("fil");
                  files.header.Write("hed");
                  int error = ErrorRaisedBy([&] { files.CloseAll(); });
                  return error == 61 && !files.listing.IsOpen() &&
                         !files.catalogue.IsOpen() && !files.header.IsOpen();
                }),
            0);
  EXPECT_EQ(ReadFile("T.1"), "");
  EXPECT_EQ(ReadFile("T.FIL"), "fil");
  EXPECT_EQ(ReadFile("T.HED"), "hed");
}

// A link where an output file must go is in the way: the file it points to
// is left alone.
TEST(FileChannelTest, LinkInTheWayIsNotFollowed) {
  ScratchDir scratch;
  WriteFile("precious", "kept");
  ASSERT_EQ(symlink("precious", "T.FIL"), 0);
  ASSERT_EQ(symlink("precious", "T.1"), 0);
  FileChannel channel;
  EXPECT_EQ(ErrorRaisedBy([&] { channel.OpenOutput("T.FIL"); }), 75);
  EXPECT_EQ(ErrorRaisedBy([&] {
              channel.OpenOutput("T.FIL", FileChannel::Lock::kExclusive);
            }),
            75);
  EXPECT_EQ(ErrorRaisedBy([&] { channel.OpenInput("T.1"); }), 75);
  EXPECT_EQ(ReadFile("precious"), "kept");
}

#endif

// The lock is held for as long as the channel is open; a second opening
// meanwhile changes nothing.
TEST(FileChannelTest, LockedCatalogueIsLeftAlone) {
  ScratchDir scratch;
  FileChannel first;
  first.OpenOutput("T.FIL", FileChannel::Lock::kExclusive);
  first.Write("first run");
  first.Close();
  first.OpenOutput("T.FIL", FileChannel::Lock::kExclusive);
  first.Write(std::string(600, 'a'));
  FileChannel second;
  EXPECT_EQ(ErrorRaisedBy([&] {
              second.OpenOutput("T.FIL", FileChannel::Lock::kExclusive);
            }),
            70);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(ReadFile("T.FIL"), std::string(512, 'a'));
  first.Close();
  second.OpenOutput("T.FIL", FileChannel::Lock::kExclusive);
  EXPECT_EQ(ReadFile("T.FIL"), "");
}

#ifndef _WIN32
// A write that fails cuts the file back to the end of its last whole
// record, wherever the limit fell: no reader takes the torn one for a
// record. A carriage return alone, or a line feed alone, ends nothing.
TEST(FileChannelTest, FailedWriteLeavesWholeRecords) {
  const std::string long_record = std::string(511, 'a') + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    rlim_t limit;
    std::string left;
  } cases[] = {
      {"inside a record", "one\r\ntwo\r\nthree\r\n", 12, "one\r\ntwo\r\n"},
      {"between CR and LF", "one\r\ntwo\r\nthree\r\n", 9, "one\r\n"},
      {"at a record's end", "one\r\ntwo\r\nthree\r\n", 10, "one\r\ntwo\r\n"},
      {"after a lone LF", "a\nb\r\nc\nd\r\n", 8, "a\nb\r\n"},
      {"in the first record", "first\r\n", 4, ""},
      {"no record end at all", std::string(2000, 'z'), 1000, ""},
      {"CR ending a block, LF beginning the next", long_record + "b\r\n", 514,
       long_record},
      {"CR ending a block, LF beyond the limit", long_record + "b\r\n", 512,
       ""},
      {"many blocks", std::string(1500, 'x') + "\r\n" + "tail\r\n", 1505,
       std::string(1500, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    EXPECT_EQ(UnderFileSizeLimit(c.limit,
                                 [&] {
                                   FileChannel channel;
                                   channel.OpenOutput("BIG.FIL");
                                   int error = ErrorRaisedBy([&] {
                                     channel.Write(c.bytes);
                                     channel.Close();
                                   });
                                   return error == 61 && !channel.IsOpen();
                                 }),
              0)
        << c.what;
    EXPECT_EQ(ReadFile("BIG.FIL"), c.left) << c.what;
  }
}

#endif

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// An old file of a single byte is emptied as any other, with the lock and
// without it.
TEST(FileChannelTest, OpeningForOutputEmptiesAnOldFileOfOneByte) {
  for (FileChannel::Lock lock :
       {FileChannel::Lock::kNone, FileChannel::Lock::kExclusive}) {
    ScratchDir scratch;
    WriteFile("OLD.FIL", "x");
    WriteFile("OLD.HED", "\x1a");
    FileChannel catalogue, header;
    catalogue.OpenOutput("OLD.FIL", lock);
    header.OpenOutput("OLD.HED", lock);
    catalogue.Close();
    header.Close();
    EXPECT_EQ(scratch.Files(), (std::map<std::string, std::string>{
                                   {"OLD.FIL", ""}, {"OLD.HED", ""}}))
        << (lock == FileChannel::Lock::kNone ? "unlocked" : "locked");
  }
}

}  // namespace
}  // namespace kestrix
