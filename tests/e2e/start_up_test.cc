// The real binary's start-up: messages, their places, exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

// Each within 79 columns: written below the final screen, a longer line
// would wrap and scroll the banner's top row away.
const std::string kUsageLine =
    "kestrix: usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] "
    "[/C]\n";
const std::string kTapeNameLine =
    "kestrix: the first parameter must be the tape name (see kestrix "
    "--help)\n";

TEST(StartUpTest, MessagesAndExitStatuses) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string row7, row8;
    std::string err;  // what standard error says, once the screen is done
  } cases[] = {
      {{},
       2,
       std::string(16, ' ') + " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3",
       "",
       kUsageLine},
      {{"", "  "},
       2,
       std::string(16, ' ') + " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3",
       "",
       kUsageLine},
      {{"/m", "tape"},
       2,
       std::string(19, ' ') + " First parameter must be Tape Name",
       "",
       kTapeNameLine},
      // Only "/?" alone asks for the help.
      {{"/?", "t"},
       2,
       std::string(19, ' ') + " First parameter must be Tape Name",
       "",
       kTapeNameLine},
      {{"t", "/v99999"},
       1,
       "",
       "Error # 6  Occurred at line  0",
       "kestrix: T: error 6 (Overflow) at line 0\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    std::vector<std::string> argv = {BinDir() + "/kestrix"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildResult run = RunChild(argv);
    std::string what = c.arguments.empty() ? "no arguments" : c.arguments[0];
    EXPECT_EQ(run.status, c.status) << what;
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << what;
    EXPECT_EQ(rows[1],
              std::string(20, ' ') + " ║ Kestrix Ver 1.1a Tape Catalogue ║")
        << what;
    EXPECT_EQ(rows[6], c.row7) << what;
    EXPECT_EQ(rows[7], c.row8) << what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << what;
    EXPECT_LE(c.err.size(), 80u) << what;
    EXPECT_TRUE(scratch.Files().empty()) << what;
  }
}

TEST(StartUpTest, ClosedStandardOutputIs255) {
  ScratchDir scratch;
  ChildOptions options;
  // Every write of the final screen fails.
  options.unwritable_output = true;
  ChildResult run = RunChild({BinDir() + "/kestrix"}, options);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err,
            WithSystemLineEnds("kestrix: could not write the final screen\n"));
}

}  // namespace
}  // namespace kestrix
