// The tape program as the run's child: what it writes to the console stays
// on the screen, it gets the input and the signals the user set, and a
// tape program that dies is reported.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The fake tape program's step for the end of the tape.
const std::string kEndOfTapeStep = "stdout Error 45: Volume not found.\\r\\n";

ChildResult Kestrix(const ScratchDir& scratch,
                    const std::vector<std::string>& arguments,
                    ChildOptions options = {}) {
  std::vector<std::string> argv = {BinDir() + "/kestrix"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunChild(argv, InScratch(scratch, options));
}

// Fake tape programs that write to their standard error, and the screen
// each run leaves: the text stays where the console put it.
TEST(TapeProgramTest, ItsMessagesStayOnTheScreen) {
  struct Case {
    const char* what;
    std::vector<std::string> tape;  // the fake Tape's steps
    std::vector<std::string> rows;
  } cases[] = {
      {"a message on a row of its own",
       {"stderr \\r\\nTape: no tape in the drive\\r\\n", kEndOfTapeStep},
       {StatusRow(1, "End of Tape..."), "Tape: no tape in the drive"}},
      {"line feeds alone keep the column",
       {"stderr one\\ntwo\\n", kEndOfTapeStep},
       {" Working on Volume 1one End of Tape...",
        std::string(23, ' ') + "two"}},
      {"carriage return and backspace",
       {"stderr \\r\\nAB\\bC\\r\\n", kEndOfTapeStep},
       {StatusRow(1, "End of Tape..."), "AC"}},
      {"control codes as their glyphs",
       {"stderr \\r\\n\\001\\033[31mX\\007\\tY\\r\\n", kEndOfTapeStep},
       {StatusRow(1, "End of Tape..."), "☺←[31mX Y"}},
      // The next status follows where the message left the cursor.
      {"a message left without a line end",
       {"/v=1 stderr \\r\\nTape: busy", "!/v=1 " + kEndOfTapeStep},
       {" Working on Volume 1", " Working on Volume 2n VoEnd of Tape..."}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape(c.tape);
    ChildResult run = Kestrix(scratch, {"t"});
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(ScreenRows(run.out), RunScreen(c.rows)) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

// Past row 25 the console scrolls the whole screen, banner and all; the
// run then goes on at the foot of its window.
TEST(TapeProgramTest, LongMessageScrollsTheWholeScreen) {
  ScratchDir scratch;
  std::vector<std::string> steps = {"stderr \\r\\n"};
  for (int line = 1; line <= 20; ++line) {
    steps.push_back("stderr line " + std::to_string(line) + "\\r\\n");
  }
  steps.push_back(kEndOfTapeStep);
  WriteNativeFakeTape(steps);
  ChildResult run = Kestrix(scratch, {"t"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> rows = {kBannerRows[3],
                                   kBannerRows[4],
                                   "",
                                   " Working on Volume 1",
                                   "line 1",
                                   "line 2",
                                   StatusRow(1, "End of Tape...")};
  for (int line = 5; line <= 18; ++line) {
    rows.push_back("line " + std::to_string(line));
  }
  rows.insert(rows.end(), {"", "line 19", "line 20", ""});
  EXPECT_EQ(ScreenRows(run.out), rows);
}

// The tape program reads what this program was given to read: the user's
// terminal, or here a file.
TEST(TapeProgramTest, ItsInputIsTheUsers) {
  ScratchDir scratch;
  WriteFile("answers", "yes\n");
  WriteNativeFakeTape({"input got", kEndOfTapeStep});
  ChildOptions options;
  options.input = (fs::path(scratch.path()) / "answers").string();
  ChildResult run = Kestrix(scratch, {"t"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("got"), "yes\r\n");
}

// Under nohup a hang-up must not cut the listing short: the tape program
// keeps the signals the user had ignored, and so does the run.
#ifndef _WIN32
// (Signals and limits for the tape program are POSIX's to stage.)

TEST(TapeProgramTest, HangUpIgnoredUnderNohupLosesNoRecord) {
  ScratchDir scratch;
  WriteFile("tape.img",
            "VOLUME\nTITLE One\nFILE A.TXT 1 01-01-90 01:00 AM\n"
            "VOLUME\nTITLE Two\nDELAY 1\nFILE B.TXT 2 01-01-90 01:00 AM\n");
  WriteFakeTape("kill -HUP $$; exec '" + BinDir() + "/Tape' \"$@\"");
  ChildOptions options;
  options.before_exec = [] {
    setpgid(0, 0);
    signal(SIGHUP, SIG_IGN);
  };
  Child child({BinDir() + "/kestrix", "t"}, InScratch(scratch, options));
  for (int i = 0; i < 500 && !fs::exists("T.2"); ++i) usleep(10000);
  usleep(200000);
  kill(-child.pid(), SIGHUP);
  ChildResult run = child.Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ScreenRows(run.out),
            RunScreen({StatusRow(1, "One"), StatusRow(2, "Two"),
                       StatusRow(3, "End of Tape...")}));
  EXPECT_EQ(FilesLeft(scratch),
            (Files{{"T.FIL",
                    "T,1,\\,A.TXT,01-01-90  ,01:00,AM,1\r\n"
                    "T,2,\\,B.TXT,01-01-90  ,01:00,AM,2\r\n"},
                   {"T.HED",
                    "T,1,,,01-01-80  ,12:00,AM,,One\r\n"
                    "T,2,,,01-01-80  ,12:00,AM,,Two\r\n"}}));
}

// A tape program killed by a signal the run did not send has left a
// cut-short listing: a device error at the start of the volume. The
// records before it stay, and so does the listing, for the user to see.
TEST(TapeProgramTest, KilledTapeProgramIsError57) {
  const std::string image =
      "VOLUME\nTITLE One\nFILE A.TXT 1 01-01-90 01:00 AM\nVOLUME\nTITLE Two\n";
  std::string big = image;
  for (int file = 1; file <= 200; ++file) {
    big += "FILE F" + std::to_string(file) + ".TXT 1 01-01-90 01:00 AM\n";
  }
  struct Case {
    const char* what;
    std::string image;
    std::string tape;
    std::function<void()> before_exec;
    std::string listing;  // what is left of the second volume's listing
  } cases[] = {
      {"killed from outside", image,
       "case \"$5\" in /v=2) printf 'Volume # 2\\r\\nPART'; kill -KILL $$ ;; "
       "esac; exec '" +
           BinDir() + "/Tape' \"$@\"",
       nullptr, "Volume # 2\r\nPART"},
      // The run ignores the file-size signal for itself, not for the tape
      // program, which the limit stops as it would without this program.
      {"killed by the file-size limit", big,
       "exec '" + BinDir() + "/Tape' \"$@\"",
       [] {
         rlimit limit{4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       "<4096 bytes>"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", c.image);
    WriteFakeTape(c.tape);
    ChildOptions options;
    options.before_exec = c.before_exec;
    ChildResult run = Kestrix(scratch, {"t"}, options);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "One"), " Working on Volume 2",
                         "Error # 57  Occurred at line  150"}))
        << c.what;
    Files left = FilesLeft(scratch);
    if (c.listing == "<4096 bytes>" && left["T.2"].size() == 4096) {
      left["T.2"] = c.listing;
    }
    EXPECT_EQ(left, (Files{{"T.FIL", "T,1,\\,A.TXT,01-01-90  ,01:00,AM,1\r\n"},
                           {"T.HED", "T,1,,,01-01-80  ,12:00,AM,,One\r\n"},
                           {"T.2", c.listing}}))
        << c.what;
  }
}

// An exit status other than 0 is not a failure by itself: the tape program
// may end so when it reports the end of the tape.
#endif

TEST(TapeProgramTest, ExitStatusIsNotLookedAt) {
  ScratchDir scratch;
  WriteNativeFakeTape({kEndOfTapeStep, "exit 3"});
  ChildResult run = Kestrix(scratch, {"t"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ScreenRows(run.out), RunScreen({StatusRow(1, "End of Tape...")}));
}

}  // namespace
}  // namespace kestrix
