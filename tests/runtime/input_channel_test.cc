#include "runtime/input_channel.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "failing_allocation.h"
#include "run_error_matchers.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

TEST(InputChannelTest, InputComesThroughTheBuffer) {
  ScratchDir scratch;
  std::string bytes(kInputBufferSize + 10, 'x');
  WriteFile("T.1", bytes);
  InputChannel channel;
  channel.Open("T.1");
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
TEST(InputChannelTest, OpeningThatRunsOutOfMemoryLeavesNoFileOpen) {
  ScratchDir scratch;
  WriteFile("T.1", "a listing\r\n");
  int next = NextDescriptor();
  int calls = FailEachAllocationIn(
      [] {
        InputChannel channel;
        channel.Open("T.1");
      },
      [next] { EXPECT_EQ(NextDescriptor(), next); });
  EXPECT_GT(calls, 1);
  EXPECT_EQ(NextDescriptor(), next);
}
#endif

TEST(InputChannelTest, FailuresHaveTheirNumbers) {
  ScratchDir scratch;
  fs::create_directory("DIR");
  InputChannel channel;
  struct Case {
    const char* what;
    std::string name;
    int error;
  } cases[] = {
      {"missing input", "GONE.1", 53},
      {"input in a missing directory", "NODIR\\T.1", 76},
      {"a directory opened as input", "DIR", 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy([&] { channel.Open(c.name); }), c.error) << c.what;
    EXPECT_FALSE(channel.IsOpen()) << c.what;
  }
}

#ifndef _WIN32
// A link where a listing is read is in the way: the file it points to is
// never read.
TEST(InputChannelTest, LinkInTheWayIsNotFollowed) {
  ScratchDir scratch;
  WriteFile("precious", "kept");
  ASSERT_EQ(symlink("precious", "T.1"), 0);
  InputChannel channel;
  EXPECT_EQ(ErrorRaisedBy([&] { channel.Open("T.1"); }), 75);
  EXPECT_EQ(ReadFile("precious"), "kept");
}
#endif

}  // namespace
}  // namespace kestrix
