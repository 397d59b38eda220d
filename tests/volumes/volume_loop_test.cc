// The volume loop's own logic, in this process, against a tape program
// that is no process (FakeTapeRunner) and a console that records what it
// was asked: which volumes are asked for, what the screen shows, which
// files are left. What needs the real process, terminal and files is
// tried end to end (tests/e2e/volume_loop_test.cc).
#include "volumes/volume_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_tape_runner.h"
#include "frame/program.h"
#include "recording_console.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

using Files = std::map<std::string, std::string>;
using Volumes = std::vector<std::string>;

std::vector<std::string> Rows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

std::string Record(int volume, const std::string& name) {
  return "T," + std::to_string(volume) + ",\\," + name +
         ",03-10-93  ,06:00,AM,100\r\n";
}

std::string Header(int volume, const std::string& title) {
  return "T," + std::to_string(volume) + ",Info " + std::to_string(volume) +
         ",12,03-10-93  ,06:00,AM,CMS," + title + "\r\n";
}

// The head of volume n's listing as the tape program writes it: its
// Volume line (with its info and serial) and its Created line.
std::string VolumeHead(int n) {
  std::string volume = "Volume # " + std::to_string(n);
  std::string info = "Info " + std::to_string(n);
  return volume + std::string(28 - volume.size(), ' ') + info +
         std::string(20 - info.size(), ' ') + "Serial no. 1-2\r\n" +
         "Created on 03-10-93  at  06:00 AM  by    CMS\r\n";
}

// Volume n's listing, titled "Title n", with its one file `file` of 100
// bytes in the root.
std::string Listing(int n, const std::string& file) {
  return VolumeHead(n) + "Volume title: Title " + std::to_string(n) +
         "\r\n\r\n" + file + std::string(23 - file.size(), ' ') +
         "100  03-10-93    06:00 AM \\\r\n\r\n   1 file(s)   100 bytes\r\n";
}

constexpr char kContinuation[] = "Error 61: Volume is a continuation\r\n";

// A tape of plain volumes with one file each; a name of "-" makes the
// volume a continuation.
FakeTapeRunner Tape(const std::vector<std::string>& files) {
  FakeTapeRunner tape;
  for (int n = 1; n <= static_cast<int>(files.size()); ++n) {
    const std::string& file = files[n - 1];
    tape.listings[std::to_string(n)] =
        file == "-" ? VolumeHead(n) + kContinuation : Listing(n, file);
  }
  return tape;
}

// One whole run in this process on `tape`: its outcome, its final screen
// and the files it left in the scratch directory.
struct RunLeft {
  Outcome outcome;
  std::vector<std::string> rows;
  std::vector<std::string> events;
  Files left;
};

RunLeft RunOn(const std::string& tail, FakeTapeRunner& tape) {
  ScratchDir scratch;
  RecordingConsole console;
  RunLeft run;
  run.outcome = RunProgram(tail, console, tape);
  run.rows = Rows(console.final_screen);
  run.events = console.events;
  run.left = scratch.Files();
  return run;
}

TEST(VolumeLoopLogicTest, WaysOfRunningFromV) {
  struct Case {
    std::string tail;
    Volumes asked;
    std::vector<std::string> rows;
    Files files;
  } cases[] = {
      {"t",
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, "Title 2"),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(1, "A") + Record(2, "B") + Record(3, "C")},
        {"T.HED",
         Header(1, "Title 1") + Header(2, "Title 2") + Header(3, "Title 3")}}},
      {"t /v2",
       {"2"},
       {StatusRow(2, "Title 2")},
       {{"T.FIL", Record(2, "B")}, {"T.HED", Header(2, "Title 2")}}},
      {"t /v-2",
       {"2", "3", "4"},
       {StatusRow(2, "Title 2"), StatusRow(3, "Title 3"),
        StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(2, "B") + Record(3, "C")},
        {"T.HED", Header(2, "Title 2") + Header(3, "Title 3")}}},
      {"t /v0",
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, "Title 2"),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(1, "A") + Record(2, "B") + Record(3, "C")},
        {"T.HED",
         Header(1, "Title 1") + Header(2, "Title 2") + Header(3, "Title 3")}}},
      {"t /v5",
       {"5"},
       {StatusRow(5, "End of Tape...")},
       {{"T.FIL", ""},
        {"T.HED", ""},
        {"T.5", "Error 45: Volume not found.\r\n"}}},
      {"t /v2 /k",
       {"2"},
       {StatusRow(2, "Title 2")},
       {{"T.FIL", Record(2, "B")},
        {"T.HED", Header(2, "Title 2")},
        {"T.2", Listing(2, "B")}}},
      {"t /k",
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, "Title 2"),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(1, "A") + Record(2, "B") + Record(3, "C")},
        {"T.HED",
         Header(1, "Title 1") + Header(2, "Title 2") + Header(3, "Title 3")},
        {"T.1", Listing(1, "A")},
        {"T.2", Listing(2, "B")},
        {"T.3", Listing(3, "C")}}},
      {"t /m",
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, "Title 2"),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL",
         "T,1,Info 1,12,03-10-93  ,06:00,AM,CMS,Title 1,\\,A,03-10-93  ,06:00,"
         "AM,100\r\n"
         "T,2,Info 2,12,03-10-93  ,06:00,AM,CMS,Title 2,\\,B,03-10-93  ,06:00,"
         "AM,100\r\n"
         "T,3,Info 3,12,03-10-93  ,06:00,AM,CMS,Title 3,\\,C,03-10-93  ,06:00,"
         "AM,100\r\n"}}},
  };
  for (const Case& c : cases) {
    FakeTapeRunner tape = Tape({"A", "B", "C"});
    RunLeft run = RunOn(c.tail, tape);
    EXPECT_EQ(run.outcome.status, 0) << c.tail;
    EXPECT_EQ(run.outcome.error_line, "") << c.tail;
    EXPECT_EQ(tape.volumes, c.asked) << c.tail;
    EXPECT_EQ(run.rows, RunScreen(c.rows)) << c.tail;
    EXPECT_EQ(run.left, c.files) << c.tail;
    EXPECT_EQ(run.events, (std::vector<std::string>{"tone 1000 2", "close"}))
        << c.tail;
  }
}

// A continuation volume is skipped with its message, and its listing is
// deleted even with /K; in a run for that volume alone the run ends after
// its message. A line holding both marks is a continuation, even with the
// end of the tape first on it.
TEST(VolumeLoopLogicTest, ContinuationIsSkippedAndItsListingDeletedEvenWithK) {
  const std::string skipping = "This volume is a continuation...skipping";
  const std::string both_marks =
      VolumeHead(2) +
      "Tape: Error 45: Volume not found. Error 61: Volume is a "
      "continuation\r\n";
  struct Case {
    const char* what;
    std::string tail;
    std::string volume_2;  // its listing
    Volumes asked;
    std::vector<std::string> rows;
    Files files;
  } cases[] = {
      {"the whole tape, /K",
       "t /k",
       VolumeHead(2) + kContinuation,
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, skipping),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(1, "A") + Record(3, "C")},
        {"T.HED", Header(1, "Title 1") + Header(3, "Title 3")},
        {"T.1", Listing(1, "A")},
        {"T.3", Listing(3, "C")}}},
      {"the continuation alone",
       "t /v2",
       VolumeHead(2) + kContinuation,
       {"2"},
       {StatusRow(2, skipping)},
       {{"T.FIL", ""}, {"T.HED", ""}}},
      {"both marks on one line, /K",
       "t /k",
       both_marks,
       {"1", "2", "3", "4"},
       {StatusRow(1, "Title 1"), StatusRow(2, skipping),
        StatusRow(3, "Title 3"), StatusRow(4, "End of Tape...")},
       {{"T.FIL", Record(1, "A") + Record(3, "C")},
        {"T.HED", Header(1, "Title 1") + Header(3, "Title 3")},
        {"T.1", Listing(1, "A")},
        {"T.3", Listing(3, "C")}}},
  };
  for (const Case& c : cases) {
    FakeTapeRunner tape = Tape({"A", "-", "C"});
    tape.listings["2"] = c.volume_2;
    RunLeft run = RunOn(c.tail, tape);
    EXPECT_EQ(run.outcome.status, 0) << c.what;
    EXPECT_EQ(run.outcome.error_line, "") << c.what;
    EXPECT_EQ(tape.volumes, c.asked) << c.what;
    EXPECT_EQ(run.rows, RunScreen(c.rows)) << c.what;
    EXPECT_EQ(run.left, c.files) << c.what;
  }
}

// How the status rows follow each other: a volume that shows no title
// leaves its status text for the next to follow on the same row; a second
// title is shown over the first; a title too long for the row goes to the
// row below; past the window's last row the rows scroll under the banner.
TEST(VolumeLoopLogicTest, StatusRowsOnTheScreen) {
  const std::string long_title(57, 'L');
  std::vector<std::string> scrolled;
  for (int volume = 6; volume <= 20; ++volume) {
    scrolled.push_back(StatusRow(volume, "Title " + std::to_string(volume)));
  }
  scrolled.push_back(StatusRow(21, "End of Tape..."));
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("F" + std::to_string(i));
  struct Case {
    const char* what;
    std::string tail;
    FakeTapeRunner tape;
    std::vector<std::string> rows;
    std::string header;  // T.HED, when the case looks at it
  } cases[] = {
      {"a blank listing and two titles",
       "t",
       {},
       {" Working on Volume 2 WorSecondtitle, the longer one",
        StatusRow(3, "Third"), StatusRow(4, "End of Tape...")},
       "T,2,Second,,,,,,First title, the longer one\r\n"
       "T,2,Second,,,,,,Second\r\n"
       "T,3,,,01-01-80  ,12:00,AM,,Third\r\n"},
      {"a title without a volume line, written but not shown",
       "t /d'",
       {},
       {" Working on Volume 2 WorEnd of Tape... 2"},
       "'T',,'',,'','','','','Lonely'\r\n"},
      {"a long title",
       "t",
       {},
       {" Working on Volume 1", long_title, StatusRow(2, "Next"),
        StatusRow(3, "End of Tape...")},
       ""},
      {"more than 16 volumes", "t", Tape(twenty), scrolled, ""},
  };
  cases[0].tape.listings = {
      {"1", "\r\n   \r\n\r\n"},
      {"2",
       "Volume # 2                  Second\r\n"
       "Volume title: First title, the longer one\r\n"
       "Volume title: Second\r\n"},
      {"3",
       "Volume # 3                                      Serial no. \r\n"
       "Created on 01-01-80  at  12:00 AM  by    \r\n"
       "Volume title: Third\r\n"}};
  cases[1].tape.listings = {{"1", "Volume title: Lonely\r\n"}};
  cases[2].tape.listings = {
      {"1", "Volume # 1\r\nVolume title: " + long_title + "\r\n"},
      {"2", "Volume # 2\r\nVolume title: Next\r\n"}};
  for (Case& c : cases) {
    RunLeft run = RunOn(c.tail, c.tape);
    EXPECT_EQ(run.outcome.status, 0) << c.what;
    EXPECT_EQ(run.rows, RunScreen(c.rows)) << c.what;
    if (!c.header.empty()) {
      EXPECT_EQ(run.left["T.HED"], c.header) << c.what;
    }
  }
}

// Past volume 32767 the counter overflows: error 6 in group 150, before a
// tape program is asked for a volume that cannot be.
TEST(VolumeLoopLogicTest, VolumeCounterPast32767IsOverflow) {
  FakeTapeRunner tape;
  tape.otherwise = "";
  RunLeft run = RunOn("t /v-32767", tape);
  EXPECT_EQ(run.outcome.status, 1);
  EXPECT_EQ(tape.volumes, Volumes{"32767"});
  EXPECT_EQ(run.rows, RunScreen({" Working on Volume 32767",
                                 "Error # 6  Occurred at line  150"}));
  EXPECT_EQ(run.left, (Files{{"T.FIL", ""}, {"T.HED", ""}}));
}

}  // namespace
}  // namespace kestrix
