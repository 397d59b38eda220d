// The real binary's start-up: messages, their places, exit statuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "scratch_dir.h"
#include "whole_run.h"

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

// A final screen that cannot be written (standard output on a full
// device, a full disk, a file at its size limit) changes nothing of what
// the run decided: a failure, the usage and the tape-name message keep
// their status and their line, which is then all the user is told. Only
// a run that had nothing to report ends with 255 for it.
TEST(StartUpTest, UnwritableScreenKeepsTheRunsResult) {
  using Files = std::map<std::string, std::string>;
  const std::string image =
      "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n";
  const Files catalogue = {{"T.FIL", "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"},
                           {"T.HED", "T,1,,,01-01-80  ,12:00,AM,,Only\r\n"}};
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string err;
    Files files;
  } cases[] = {
      {"usage", {}, 2, kUsageLine, {}},
      {"tape name", {"/m", "tape"}, 2, kTapeNameLine, {}},
      {"overflow at start-up",
       {"t", "/v99999"},
       1,
       "kestrix: T: error 6 (Overflow) at line 0\n",
       {}},
      {"bad output name",
       {"a.b"},
       1,
       "kestrix: A.B: error 64 (Bad file name) at line 100\n",
       {}},
      {"nothing to report",
       {"t"},
       255,
       "kestrix: could not write the final screen\n",
       catalogue},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", image);
    ChildOptions options;
    options.unwritable_output = true;
    ChildResult run = Kestrix(c.arguments, options);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.what;
    EXPECT_EQ(FilesLeft(scratch), c.files) << c.what;
  }
}

#ifndef _WIN32
// The same for a failure in the middle of the run: the catalogue reaches
// the file-size limit, and so does the screen written into a file.
TEST(StartUpTest, UnwritableScreenKeepsAFullDisksFailure) {
  ScratchDir scratch;
  WriteFile("tape.img", SmallFilesImage(15, 10));
  ChildOptions options = BeforeExec([] { LimitFileSizes(2000); });
  options.unwritable_output = true;
  ChildResult run = Kestrix({"t"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kestrix: T.FIL: File too large (error 61 at line 300)\n");
  // Cut back to its last whole record, below the limit.
  std::string catalogue = ReadFile("T.FIL");
  ASSERT_FALSE(catalogue.empty());
  EXPECT_LE(catalogue.size(), 2000u);
  EXPECT_EQ(catalogue.substr(catalogue.size() - 2), "\r\n");
}
#endif

}  // namespace
}  // namespace kestrix
