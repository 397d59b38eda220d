/*
 * Runs the program from a command tail to its outcome, with a recording console in place of the
 * screen, and checks the status, the error line, the final screen and the console's events. Each
 * run gets its own ScratchDir and console, so no case sees what another left. One test repeats a
 * run while refusing a different allocation each time, and the last checks the line about unknown
 * switches by itself.
 */
#include "frame/program.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "failing_allocation.h"
#include "frame/usage.h"
#include "recording_console.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

// Splits at newlines. An empty line in the middle still counts as a row, so positions on the
// screen are kept, while a newline at the very end adds none.
std::vector<std::string> Rows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

const std::string kBannerTop =
    std::string(20, ' ') + " ╔═════════════════════════════════╗";

// Rows are numbered from 1 as on the screen, so row7 is compared with rows[6] and row8 with
// rows[7].
struct ProgramCase {
  const char* tail;
  int status;
  std::string error_line;
  std::string row7;
  std::string row8;
  // The full list in order: a missing, extra or early event fails the case.
  std::vector<std::string> events;
};

// Runs that end before any volume is read: nothing is left on disk.
TEST(ProgramTest, RunsThatEndAtStartUp) {
  ProgramCase cases[] = {
      {"",
       2,
       "kestrix: usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] "
       "[/C]\n",
       std::string(16, ' ') + " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3",
       "",
       {"bell", "close"}},
      {"     ",
       2,
       "kestrix: usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] "
       "[/C]\n",
       std::string(16, ' ') + " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3",
       "",
       {"bell", "close"}},
      {"/m tape",
       2,
       "kestrix: the first parameter must be the tape name (see kestrix "
       "--help)\n",
       std::string(19, ' ') + " First parameter must be Tape Name",
       "",
       {"bell", "close"}},
      {"t /v99999",
       1,
       "kestrix: T: error 6 (Overflow) at line 0\n",
       "",
       "Error # 6  Occurred at line  0",
       {"bell", "close"}},
      {"a.b /m",
       1,
       "kestrix: A.B: error 64 (Bad file name) at line 100\n",
       std::string(19, ' ') + " Illegal Output Filename!",
       "",
       {"bell", "wait 36", "close"}},
      {"a*b",
       1,
       "kestrix: A*B: error 64 (Bad file name) at line 100\n",
       std::string(19, ' ') + " Illegal Output Filename!",
       "",
       {"bell", "wait 36", "close"}},
  };
  for (const ProgramCase& c : cases) {
    ScratchDir scratch;
    RecordingConsole console;
    Outcome outcome = RunProgram(c.tail, console);
    EXPECT_EQ(outcome.status, c.status) << c.tail;
    EXPECT_EQ(outcome.error_line, c.error_line) << c.tail;
    std::vector<std::string> rows = Rows(console.final_screen);
    // Must be an ASSERT: the lines below index up to rows[24], and going on with fewer rows would
    // read past the end.
    ASSERT_EQ(rows.size(), 25u) << c.tail;
    EXPECT_EQ(rows[0], kBannerTop) << c.tail;
    EXPECT_EQ(rows[6], c.row7) << c.tail;
    EXPECT_EQ(rows[7], c.row8) << c.tail;
    for (int row = 9; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << c.tail;
    EXPECT_EQ(console.events, c.events) << c.tail;
    EXPECT_TRUE(scratch.Files().empty()) << c.tail;
  }
}

TEST(ProgramTest, MessagesHaveTheirColours) {
  struct Case {
    const char* tail;
    // Attribute, x, number of columns, from left to right. The counts add up to the 80 columns of
    // a row: 16 + 45 + 19.
    std::string runs;  // row 7
  } cases[] = {
      {"", "17x16 1Bx45 17x19"},
      {"/m", "17x19 1Ex35 17x26"},
      {"a.b", "17x19 1Cx26 17x35"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    RecordingConsole console;
    RunProgram(c.tail, console);
    ASSERT_EQ(console.final_attributes.size(), 25u);
    EXPECT_EQ(console.final_attributes[6], c.runs) << c.tail;
    EXPECT_EQ(console.final_attributes[0], "1Fx56 17x24") << c.tail;
  }
}

// The final screen that cannot be shown is the run's result only when
// the run had nothing else to report.
TEST(ProgramTest, FailureToShowTheFinalScreen) {
  struct Case {
    const char* tail;
    int status;
    std::string line;
  } cases[] = {
      {"", 2,
       "kestrix: usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] "
       "[/V[-]<n>] [/C]\n"},
      {"/m", 2,
       "kestrix: the first parameter must be the tape name (see kestrix "
       "--help)\n"},
      {"t /v99999", 1, "kestrix: T: error 6 (Overflow) at line 0\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    RecordingConsole console;
    // Makes closing the console report failure. Each tail here already has an error of its own, so
    // the status and line must be the same as when the screen is shown.
    console.close_succeeds = false;
    Outcome outcome = RunProgram(c.tail, console);
    EXPECT_EQ(outcome.status, c.status) << c.tail;
    EXPECT_EQ(outcome.error_line, c.line) << c.tail;
    EXPECT_TRUE(scratch.Files().empty()) << c.tail;
  }
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Memory that runs out anywhere in a run is error 14, "Out of string
// space", reported as any other failure: whichever allocation of a run
// that ends at start-up is refused, if the run gets to report it.
TEST(ProgramTest, RunningOutOfMemoryIsOutOfStringSpace) {
  // The name is optional because the refusal may come before the tape name is known. Both patterns
  // are built ahead of the loop, outside the reach of the refused allocation.
  const std::regex line(
      "kestrix: (A/B: )?error 14 \\(Out of string space\\) at line "
      "(0|16000)\n");
  const std::regex report("Error # 14  Occurred at line  (0|16000)");
  int reported = 0;
  // The count is how many allocations succeed before one is refused: 0 refuses the first, 1 the
  // second. It grows until a run finishes with nothing refused.
  for (long succeeding = 0;; ++succeeding) {
    ScratchDir scratch;
    RecordingConsole console;
    Outcome outcome;
    bool escaped = false;
    bool refused;
    {
      // The block keeps this object alive for the run alone. Refused() has to be read before it
      // goes, and the checks further down allocate strings themselves, so they stay outside.
      OneFailingAllocation failing(succeeding);
      try {
        outcome = RunProgram("a/b", console);
      } catch (const std::bad_alloc&) {
        // Refused where nothing can report it (the report itself, the
        // final screen): not the question here.
        escaped = true;
      }
      refused = failing.Refused();
    }
    // Comes before the checks, since a run with nothing refused has no error 14 to show.
    if (!refused) break;
    if (escaped) continue;
    ++reported;
    EXPECT_EQ(outcome.status, 1) << succeeding;
    EXPECT_TRUE(std::regex_match(outcome.error_line, line))
        << succeeding << ": " << outcome.error_line;
    std::vector<std::string> rows = Rows(console.final_screen);
    // The report's row is not fixed here, only that it fills one row exactly once.
    int reports = 0;
    for (const std::string& row : rows) {
      if (std::regex_match(row, report)) ++reports;
    }
    EXPECT_EQ(reports, 1) << succeeding << ":\n" << console.final_screen;
    EXPECT_TRUE(scratch.Files().empty()) << succeeding;
  }
  // Without this the test would pass having checked nothing, if each refusal escaped.
  EXPECT_GT(reported, 0);
}

// The line naming the words that are no switch is cut only when it would
// take more than 79 columns; one of exactly 79 is shown whole.
TEST(ProgramTest, LineOfWordsThatAreNoSwitchOf79ColumnsIsShownWhole) {
  // The first row adds up to 9 for "kestrix: ", 23 + 1 + 23 for the words and 23 for the ending,
  // which is 79. One more B makes 80, so the words are cut to 44 columns and "..." is added, which
  // gives 79 again.
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {"79 columns, two words",
       {"/" + std::string(22, 'A'), "/" + std::string(22, 'B')},
       "kestrix: /" + std::string(22, 'A') + " /" + std::string(22, 'B') +
           ": not switches; ignored\n"},
      {"79 columns, one word",
       {"/" + std::string(46, 'C')},
       "kestrix: /" + std::string(46, 'C') + ": not a switch; ignored\n"},
      {"80 columns: cut",
       {"/" + std::string(22, 'A'), "/" + std::string(23, 'B')},
       "kestrix: /" + std::string(22, 'A') + " /" + std::string(19, 'B') +
           "...: not switches; ignored\n"},
  };
  for (const Case& c : cases) {
    std::string line = NotSwitchesLine(c.words);
    EXPECT_EQ(line, c.line) << c.what;
  }
  // The extra one is the newline, which takes no column.
  EXPECT_EQ(NotSwitchesLine(cases[0].words).size(), 79u + 1);
}

}  // namespace
}  // namespace kestrix
