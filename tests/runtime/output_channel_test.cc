#include "runtime/output_channel.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "run_error_matchers.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

TEST(OutputChannelTest, OutputIsWrittenIn512ByteBlocks) {
  ScratchDir scratch;
  OutputChannel channel;
  channel.Open("OUT.FIL");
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

TEST(OutputChannelTest, OpeningForOutputEmptiesAnExistingFile) {
  ScratchDir scratch;
  WriteFile("OLD.HED", "old records\r\n");
  OutputChannel channel;
  channel.Open("OLD.HED");
  channel.Close();
  EXPECT_EQ(ReadFile("OLD.HED"), "");
}

// An old file of a single byte is emptied as any other, with the lock and
// without it.
TEST(OutputChannelTest, OpeningForOutputEmptiesAnOldFileOfOneByte) {
  for (OutputChannel::Lock lock :
       {OutputChannel::Lock::kNone, OutputChannel::Lock::kExclusive}) {
    ScratchDir scratch;
    WriteFile("OLD.FIL", "x");
    WriteFile("OLD.HED", "\x1a");
    OutputChannel catalogue, header;
    catalogue.Open("OLD.FIL", lock);
    header.Open("OLD.HED", lock);
    catalogue.Close();
    header.Close();
    EXPECT_EQ(scratch.Files(), (std::map<std::string, std::string>{
                                   {"OLD.FIL", ""}, {"OLD.HED", ""}}))
        << (lock == OutputChannel::Lock::kNone ? "unlocked" : "locked");
  }
}

// Only the no-file value means no file: a Windows handle is a number of
// any sign. The one here is the current thread's on Windows, which closing
// leaves alone, and no descriptor on POSIX.
TEST(OutputChannelTest, HandleOfAnySignIsAnOpenFile) {
  OutputChannel channel;
  channel.Adopt(-2, "T.FIL");
  EXPECT_TRUE(channel.IsOpen());
  channel.Abandon();
  EXPECT_FALSE(channel.IsOpen());
}

TEST(OutputChannelTest, FailuresHaveTheirNumbers) {
  ScratchDir scratch;
  fs::create_directory("SUB.FIL");
  OutputChannel channel;
  struct Case {
    const char* what;
    std::string name;
    int error;
  } cases[] = {
      {"output in a missing directory", "NODIR\\T.FIL", 76},
      {"a directory in the way of output", "SUB.FIL", 75},
      {"a bad name", "A.B.FIL", 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy([&] { channel.Open(c.name); }), c.error) << c.what;
    EXPECT_FALSE(channel.IsOpen()) << c.what;
  }
}

#ifndef _WIN32
// A link where an output file must go is in the way: the file it points to
// is left alone.
TEST(OutputChannelTest, LinkInTheWayIsNotFollowed) {
  ScratchDir scratch;
  WriteFile("precious", "kept");
  ASSERT_EQ(symlink("precious", "T.FIL"), 0);
  OutputChannel channel;
  EXPECT_EQ(ErrorRaisedBy([&] { channel.Open("T.FIL"); }), 75);
  EXPECT_EQ(ErrorRaisedBy([&] {
              channel.Open("T.FIL", OutputChannel::Lock::kExclusive);
            }),
            75);
  EXPECT_EQ(ReadFile("precious"), "kept");
}
#endif

// The lock is held for as long as the channel is open; a second opening
// meanwhile changes nothing.
TEST(OutputChannelTest, LockedCatalogueIsLeftAlone) {
  ScratchDir scratch;
  OutputChannel first;
  first.Open("T.FIL", OutputChannel::Lock::kExclusive);
  first.Write("first run");
  first.Close();
  first.Open("T.FIL", OutputChannel::Lock::kExclusive);
  first.Write(std::string(600, 'a'));
  OutputChannel second;
  EXPECT_EQ(ErrorRaisedBy(
                [&] { second.Open("T.FIL", OutputChannel::Lock::kExclusive); }),
            70);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(ReadFile("T.FIL"), std::string(512, 'a'));
  first.Close();
  second.Open("T.FIL", OutputChannel::Lock::kExclusive);
  EXPECT_EQ(ReadFile("T.FIL"), "");
}

#ifndef _WIN32
// A write that fails cuts the file back to the end of its last whole
// record, wherever the limit fell: no reader takes the torn one for a
// record. A carriage return alone, or a line feed alone, ends nothing.
TEST(OutputChannelTest, FailedWriteLeavesWholeRecords) {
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
                                   OutputChannel channel;
                                   channel.Open("BIG.FIL");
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
