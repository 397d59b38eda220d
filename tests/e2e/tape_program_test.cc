// The tape program as the run's child: what it writes to the console stays
// on the screen, it gets the input and the signals the user set, and a
// tape program that dies is reported.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "terminal_grid.h"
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
#ifdef _WIN32
      {"line feeds alone keep the column",
       {"stderr one\\ntwo\\n", kEndOfTapeStep},
       {" Working on Volume 1one End of Tape...",
        std::string(23, ' ') + "two"}},
#else
      // As on this system's terminal, a line feed goes back to column 1.
      {"line feeds go back to column 1",
       {"stderr one\\ntwo\\n", kEndOfTapeStep},
       {" Working on Volume 1one End of Tape...", "two"}},
#endif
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
    ChildResult run = Kestrix({"t"}, InScratch(scratch));
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(ScreenRows(run.out), RunScreen(c.rows)) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

#ifndef _WIN32
// The tape program's text read from the locale's encoding into the
// screen's code page 437: a character it lacks as "?", and bytes that are
// no text of the locale as code page 437 bytes. A character cut in two by
// the pipe's pieces still reads as one.
TEST(TapeProgramTest, ItsTextIsReadInTheLocalesEncoding) {
  struct Case {
    const char* locale;
    std::string text;  // escapes for the fake tape program
    std::string row;
  } cases[] = {
      {"C.UTF-8", "caf\\303\\251 \\342\\202\\254 \\351", "café ? Θ"},
      {"C.UTF-8", "\\342\\225\\224\\342\\225\\220", "╔═"},
      {"C.UTF-8", "\\342\\202", "Γé"},
      {"C", "caf\\202", "café"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape({"stderr \\r\\n" + c.text + "\\r\\n", kEndOfTapeStep});
    ChildOptions options;
    options.environment = {"LC_ALL=" + std::string(c.locale)};
    ChildResult run = Kestrix({"t"}, InScratch(scratch, options));
    EXPECT_EQ(run.status, 0) << c.text;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "End of Tape..."), c.row}))
        << c.locale << " " << c.text;
  }
}
#endif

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
  ChildResult run = Kestrix({"t"}, InScratch(scratch));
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

// With no tape in the drive the stand-in says why on the screen and fails:
// the run stops at the first volume instead of asking for every other one,
// and leaves the empty listing for the user to see.
TEST(TapeProgramTest, StandInWithNoTapeStopsTheRun) {
  ScratchDir scratch;
  ChildOptions options;
  options.environment.push_back("TAPE=");
  ChildResult run = Kestrix({"t"}, InScratch(scratch, options));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ScreenRows(run.out),
            RunScreen({" Working on Volume 1",
                       "Tape: no tape in the drive: TAPE names no image", "",
                       "Error # 57  Occurred at line  150"}));
  EXPECT_EQ(run.err,
            WithSystemLineEnds("kestrix: T: Tape ended with status 2 on "
                               "volume 1 (error 57 at line 150)\n"));
  EXPECT_EQ(FilesLeft(scratch),
            (Files{{"T.FIL", ""}, {"T.HED", ""}, {"T.1", ""}}));
}

// The tape program reads what this program was given to read: the user's
// terminal, or here a file.
TEST(TapeProgramTest, ItsInputIsTheUsers) {
  ScratchDir scratch;
  WriteFile("answers", "yes\n");
  WriteNativeFakeTape({"input got", kEndOfTapeStep});
  ChildOptions options;
  options.input = (fs::path(scratch.path()) / "answers").string();
  ChildResult run = Kestrix({"t"}, InScratch(scratch, options));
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
  int run_pid = child.pid();
  ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 2) >= 0; }));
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
// cut-short listing: a device error at the start of the volume, whatever
// the listing holds, or a full disk when the signal was the file-size
// limit's. The records before it stay, and so does the listing, for the
// user to see.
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
    int number;
  } cases[] = {
      {"killed from outside", image,
       "case \"$5\" in /v=2) printf 'Volume # 2\\r\\nPART'; kill -KILL $$ ;; "
       "esac; exec '" +
           BinDir() + "/Tape' \"$@\"",
       nullptr, "Volume # 2\r\nPART", 57},
      {"killed after the end of the tape", image,
       "case \"$5\" in /v=2) printf 'Error 45: Volume not found.\\r\\n';"
       " kill -KILL $$ ;; esac; exec '" +
           BinDir() + "/Tape' \"$@\"",
       nullptr, "Error 45: Volume not found.\r\n", 57},
      // The run ignores the file-size signal for itself, not for the tape
      // program, which the limit stops as it would without this program.
      {"killed by the file-size limit", big,
       "exec '" + BinDir() + "/Tape' \"$@\"",
       [] {
         rlimit limit{4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       "<4096 bytes>", 61},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", c.image);
    WriteFakeTape(c.tape);
    ChildOptions options;
    options.before_exec = c.before_exec;
    ChildResult run = Kestrix({"t"}, InScratch(scratch, options));
    std::string number = std::to_string(c.number);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "One"), " Working on Volume 2",
                         "Error # " + number + "  Occurred at line  150"}))
        << c.what;
    EXPECT_EQ(run.err, "kestrix: T: error " + number + " (" +
                           (c.number == 57 ? "Device I/O error" : "Disk full") +
                           ") at line 150\n")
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

// The tape program's last message, written just before it ends, is on the
// screen however late the run looks: here the run is stopped while the
// program writes it and ends, and continued only afterwards.
TEST(TapeProgramTest, LastMessageBeforeTheEndIsShown) {
  ScratchDir scratch;
  WriteFakeTape(
      "kill -STOP $PPID; (sleep 0.3; kill -CONT $PPID) 2>/dev/null &"
      " printf '\\r\\nTape: last words' >&2;"
      " printf 'Error 45: Volume not found.\\r\\n'");
  ChildResult run = Kestrix({"t"}, InScratch(scratch));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ScreenRows(run.out),
            RunScreen({StatusRow(1, "End of Tape..."), "Tape: last words"}));
  EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""}, {"T.HED", ""}}));
}

// A tape program that cannot be started for the limit on processes gets
// the system's own words on standard error, not those of the lock.
TEST(TapeProgramTest, ProcessLimitIsTheSystemsWords) {
  ScratchDir scratch;
  chmod(scratch.path().c_str(), 0777);
  // The program is copied where the unprivileged user may run it: the
  // build tree may be in a directory closed to that user.
  fs::create_directory("bin");
  fs::copy_file(BinDir() + "/kestrix", "bin/kestrix");
  chmod("bin", 0755);
  ChildOptions options;
  // The leak check of a sanitizer build needs a thread the limit refuses.
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  options.before_exec = [] {
    // The limit does not hold for root: the run is a user's.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(126);
    }
    rlimit limit{1, 1};
    setrlimit(RLIMIT_NPROC, &limit);
  };
  ChildResult run = RunChild({scratch.path() + "/bin/kestrix", "t"},
                             InScratch(scratch, options));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      ScreenRows(run.out),
      RunScreen({" Working on Volume 1", "Error # 5  Occurred at line  150"}));
  EXPECT_EQ(run.err, "kestrix: Tape: " + std::string(std::strerror(EAGAIN)) +
                         " (error 5 at line 150)\n");
  EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""}, {"T.HED", ""}}));
}

// At a terminal the tape program is in the user's job, whatever standard
// input is: it may set the terminal's modes and ask there (from a process
// group of its own it would be stopped for it, and the run would wait
// forever), and when it stops itself the run stops with it, the terminal
// given back, until continued. The tape program notes the run's process
// in kestrix.pid; `kestrix t </dev/null` is typed at the terminal.
TEST(TapeProgramTest, AtATerminalTheTapeProgramIsInTheUsersJob) {
  struct Case {
    const char* what;
    std::string tape;
    bool stops;
  } cases[] = {
      {"sets the terminal's modes",
       "stty \"$(stty -g </dev/tty)\" </dev/tty && echo asked > asked", false},
      {"stops itself", "kill -STOP $$; echo asked > asked", true},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFakeTape("echo $PPID > kestrix.pid; " + c.tape +
                  "; printf 'Error 45: Volume not found.\\r\\n'");
    ChildOptions options;
    options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "NO_COLOR="};
    Child child({BinDir() + "/pty_run", "25", "80", "/bin/sh", "-c",
                 "exec \"$0\" t </dev/null", BinDir() + "/kestrix"},
                InScratch(scratch, options));
    ASSERT_TRUE(WaitFor([] { return fs::exists("kestrix.pid"); })) << c.what;
    int kestrix = std::stoi(ReadFile("kestrix.pid"));
    if (c.stops) {
      EXPECT_TRUE(WaitFor([kestrix] { return ProcessState(kestrix) == 'T'; }))
          << c.what;
      EXPECT_FALSE(fs::exists("asked")) << c.what;
      kill(kestrix, SIGCONT);
    }
    bool asked = WaitFor([] { return fs::exists("asked"); });
    EXPECT_TRUE(asked) << c.what;
    if (!asked) kill(kestrix, SIGKILL);
    ChildResult run = child.Wait();
    EXPECT_EQ(run.status, 0) << c.what;
    TerminalGrid grid(25, 80);
    grid.Feed(run.out);
    EXPECT_EQ(grid.Row(7), StatusRow(1, "End of Tape...")) << c.what;
    EXPECT_EQ(grid.Row(8), "") << c.what;
    fs::remove("kestrix.pid");
    EXPECT_EQ(FilesLeft(scratch),
              (Files{{"T.FIL", ""}, {"T.HED", ""}, {"asked", "asked\n"}}))
        << c.what;
  }
}

// Ctrl-Z ignored by the user stays ignored, for the tape program too; the
// terminal's other signals reach it at their default.
TEST(TapeProgramTest, IgnoredCtrlZStaysIgnored) {
  struct Case {
    const char* what;
    std::string start;  // the shell's words before it starts the run
    bool ignored;
  } cases[] = {
      {"ignored", "trap '' TSTP; ", true},
      {"at its default", "", false},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFakeTape(
        "sed -n 's/^SigIgn:\t//p' /proc/$$/status > ignored;"
        " printf 'Error 45: Volume not found.\\r\\n'");
    ChildOptions options;
    options.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "NO_COLOR="};
    ChildResult run =
        RunChild({BinDir() + "/pty_run", "25", "80", "/bin/sh", "-c",
                  c.start + "exec \"$0\" t", BinDir() + "/kestrix"},
                 InScratch(scratch, options));
    EXPECT_EQ(run.status, 0) << c.what;
    TerminalGrid grid(25, 80);
    grid.Feed(run.out);
    EXPECT_EQ(grid.Row(7), StatusRow(1, "End of Tape...")) << c.what;
    unsigned long mask = std::stoul(ReadFile("ignored"), nullptr, 16);
    EXPECT_EQ((mask >> (SIGTSTP - 1)) & 1, c.ignored ? 1u : 0u) << c.what;
    EXPECT_EQ((mask >> (SIGWINCH - 1)) & 1, 0u) << c.what;
    EXPECT_EQ((mask >> (SIGCONT - 1)) & 1, 0u) << c.what;
    fs::remove("ignored");
    EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""}, {"T.HED", ""}}))
        << c.what;
  }
}
#endif

// The fake tape program's steps for a first volume of one file, and what
// the run makes of it.
const std::vector<std::string> kFirstVolumeSteps = {
    "/v=1 stdout Volume # 1\\r\\nVolume title: One\\r\\n",
    "/v=1 stdout A.TXT                    1  01-01-90    01:00 AM \\\\\\r\\n"};
const std::string kFirstVolumeRecord = "T,1,\\,A.TXT,01-01-90  ,01:00,AM,1\r\n";
const std::string kFirstVolumeHeader = "T,1,,,,,,,One\r\n";

// A tape program that fails (no drive, no tape, the disk full under its
// listing) ends with a status other than 0 and a listing that says
// nothing of where the tape ends: the volume is a device error, reported
// with the program's status, its listing left and nothing of it
// converted. A listing that reports the end of the tape or a continuation
// keeps its meaning whatever the status.
TEST(TapeProgramTest, FailedTapeProgramIsError57) {
  struct Case {
    const char* what;
    std::vector<std::string> tape;  // after the first volume's steps
    int status;
    std::vector<std::string> rows;
    std::string err;
    Files left;
  } cases[] = {
      {"fails at once, saying why",
       {"!/v=1 stderr \\r\\ndrive not ready\\r\\n", "!/v=1 exit 1"},
       1,
       {StatusRow(1, "One"), " Working on Volume 2", "drive not ready", "",
        "Error # 57  Occurred at line  150"},
       "kestrix: T: Tape ended with status 1 on volume 2 (error 57 at line "
       "150)\n",
       {{"T.FIL", kFirstVolumeRecord},
        {"T.HED", kFirstVolumeHeader},
        {"T.2", ""}}},
      {"listing cut mid-line",
       {"!/v=1 stdout Volume # 2\\r\\nVolume title: Two\\r\\nB.TXT      ",
        "!/v=1 exit 2"},
       1,
       {StatusRow(1, "One"), " Working on Volume 2",
        "Error # 57  Occurred at line  150"},
       "kestrix: T: Tape ended with status 2 on volume 2 (error 57 at line "
       "150)\n",
       {{"T.FIL", kFirstVolumeRecord},
        {"T.HED", kFirstVolumeHeader},
        {"T.2", "Volume # 2\r\nVolume title: Two\r\nB.TXT      "}}},
      {"the end of the tape, then a status",
       {"!/v=1 " + kEndOfTapeStep, "!/v=1 exit 3"},
       0,
       {StatusRow(1, "One"), StatusRow(2, "End of Tape...")},
       "",
       {{"T.FIL", kFirstVolumeRecord}, {"T.HED", kFirstVolumeHeader}}},
      {"a continuation, then a status",
       {"/v=2 stdout Error 61: Volume is a continuation\\r\\n", "/v=2 exit 1",
        "/v=3 " + kEndOfTapeStep},
       0,
       {StatusRow(1, "One"),
        StatusRow(2, "This volume is a continuation...skipping"),
        StatusRow(3, "End of Tape...")},
       "",
       {{"T.FIL", kFirstVolumeRecord}, {"T.HED", kFirstVolumeHeader}}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    std::vector<std::string> steps = kFirstVolumeSteps;
    steps.insert(steps.end(), c.tape.begin(), c.tape.end());
    WriteNativeFakeTape(steps);
    ChildResult run = Kestrix({"t"}, InScratch(scratch));
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(ScreenRows(run.out), RunScreen(c.rows)) << c.what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.what;
    EXPECT_EQ(FilesLeft(scratch), c.left) << c.what;
  }
}

}  // namespace
}  // namespace kestrix
