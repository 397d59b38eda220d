#include "runtime/directory_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "failing_allocation.h"
#include "run_error_matchers.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryCaseTest, DirectoriesAreFoundIgnoringCase) {
  struct Case {
    std::vector<std::string> directories;
    std::string name;
    std::string expected;  // empty: error 76
  } cases[] = {
      {{"out"}, "OUT/T.FIL", "out/T.FIL"},
      {{"Out"}, "OUT/T.FIL", "Out/T.FIL"},
      {{"out", "out/Sub"}, "OUT/SUB/T.FIL", "out/Sub/T.FIL"},
      {{"out"}, "./OUT/../OUT/T.FIL", "./out/../out/T.FIL"},
      {{"out"}, "OUT//T.FIL", "out//T.FIL"},
      // The exact name first, even where others match ignoring case.
      {{"OUT", "out"}, "OUT/T.FIL", "OUT/T.FIL"},
      {{"out", "Out"}, "OUT/T.FIL", ""},
      // Directories not there stay as written, and so does all below them.
      {{}, "NONE/T.FIL", "NONE/T.FIL"},
      {{"out"}, "NONE/OUT/T.FIL", "NONE/OUT/T.FIL"},
      {{"out"}, "OUT/NONE/T.FIL", "out/NONE/T.FIL"},
      // The file itself keeps its name; only directories are looked for.
      {{}, "T.FIL", "T.FIL"},
      {{"out", "out/t.fil"}, "OUT/T.FIL", "out/T.FIL"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    for (const std::string& directory : c.directories) {
      fs::create_directory(directory);
    }
    std::string got;
    int error = ErrorRaisedBy([&] { got = MatchDirectoryCase(c.name); });
    EXPECT_EQ(error, c.expected.empty() ? 76 : 0) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(DirectoryCaseTest, AFileOfTheNameIsNotADirectory) {
  ScratchDir scratch;
  WriteFile("out", "a file");
  fs::create_directory("Out");
  EXPECT_EQ(MatchDirectoryCase("OUT/T.FIL"), "Out/T.FIL");
}

TEST(DirectoryCaseTest, AbsoluteNames) {
  ScratchDir scratch;
  fs::create_directory("out");
  EXPECT_EQ(MatchDirectoryCase(scratch.path() + "/OUT/T.FIL"),
            scratch.path() + "/out/T.FIL");
}

TEST(DirectoryCaseTest, TwoMatchesNameTheDirectoryInTheError) {
  ScratchDir scratch;
  fs::create_directory("out");
  fs::create_directory("oUT");
  RunError error = RunErrorOf([] { MatchDirectoryCase("OUT/T.FIL"); });
  EXPECT_EQ(error.number, 76);
  EXPECT_EQ(error.system_error, 0);
  EXPECT_EQ(error.file, "OUT");
}

// Memory running out while a directory is searched leaves it closed. The
// names are too long to be kept inside a string: each copy allocates.
TEST(DirectoryCaseTest, SearchThatRunsOutOfMemoryLeavesNoDirectoryOpen) {
  ScratchDir scratch;
  fs::create_directories("a_directory_of_catalogues/and_one_below_it");
  fs::create_directories("another_directory_beside_it");
  int next = NextDescriptor();
  int calls = FailEachAllocationIn(
      [] {
        MatchDirectoryCase(
            "A_DIRECTORY_OF_CATALOGUES/AND_ONE_BELOW_IT/TAPE_NAME.FIL");
      },
      [next] { EXPECT_EQ(NextDescriptor(), next); });
  EXPECT_GT(calls, 1);
  EXPECT_EQ(MatchDirectoryCase(
                "A_DIRECTORY_OF_CATALOGUES/AND_ONE_BELOW_IT/TAPE_NAME.FIL"),
            "a_directory_of_catalogues/and_one_below_it/TAPE_NAME.FIL");
}

}  // namespace
}  // namespace kestrix
