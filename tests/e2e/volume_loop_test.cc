// Whole runs of the program against the stand-in Tape program: what needs
// the real tape program, its process and the files on disk. The loop's own
// logic is tried in process (tests/volumes/volume_loop_test.cc).
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "runtime/file_system.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A tape of plain volumes with one file each; a name of "-" makes the
// volume a continuation.
std::string Tape(const std::vector<std::string>& files) {
  std::string image;
  int volume = 0;
  for (const std::string& file : files) {
    ++volume;
    std::string n = std::to_string(volume);
    image += "VOLUME\nINFO Info " + n + "\nSERIAL 1-2\n" +
             "CREATED 03-10-93 06:00 AM\nBY CMS\n";
    if (file == "-") {
      image += "CONTINUATION\n";
      continue;
    }
    image += "TITLE Title " + n + "\nFILE " + file + " 100 03-10-93 06:00 AM\n";
  }
  return image;
}

// Volume 1's listing as a drive writes it, with `files` files A1.DAT...,
// kept in the file v1 for the fake tape program to write out.
std::string DriveListing(int files) {
  std::string listing =
      "Volume # 1                  Set 1\r\n"
      "Volume title: Title 1\r\n";
  for (int f = 1; f <= files; ++f) {
    std::string name = "A" + std::to_string(f) + ".DAT";
    listing += name + std::string(25 - name.size(), ' ') +
               "1  03-10-93    06:00 AM \\\r\n";
  }
  return listing;
}
std::string DriveRecords(int files) {
  std::string records;
  for (int f = 1; f <= files; ++f) {
    records +=
        "T,1,\\,A" + std::to_string(f) + ".DAT,03-10-93  ,06:00,AM,1\r\n";
  }
  return records;
}
const char kDriveHeader[] = "T,1,Set 1,,,,,,Title 1\r\n";
const char kEndOfTape[] = "!/v=1 stdout Error 45: Volume not found.\\r\\n";

// A file line that ends at its AM/PM mark has no directory; the run goes
// on and writes its record.
TEST(VolumeLoopTest, FileLineEndingAtItsMarkHasAnEmptyDirectory) {
  ScratchDir scratch;
  // Name in 1-12, size in 14-26, date in 29-36, time in 41-45, mark in
  // 47-48: 48 characters.
  const std::string short_line =
      "SHORT.TXT   "
      " "
      "           12"
      "  "
      "03-10-93"
      "    "
      "06:00"
      " "
      "PM";
  ASSERT_EQ(short_line.size(), 48u);
  WriteFile("tape.img", "VOLUME\n| Volume # 1\n| " + short_line + "\n| " +
                            "NEXT.TXT " + short_line.substr(9) + " \\D\n");
  ChildResult run = Kestrix({"t", "/d'"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("T.FIL"),
            "'T',1,'','SHORT.TXT','03-10-93  ','06:00','PM',12\r\n"
            "'T',1,'\\D','NEXT.TXT','03-10-93  ','06:00','PM',12\r\n");
}

// Bytes of the listing reach the screen in a title: control codes show as
// their glyphs.
TEST(VolumeLoopTest, ControlCodesInATitleShowAsGlyphs) {
  ScratchDir scratch;
  WriteFile("tape.img",
            "VOLUME\n| Volume # 1\n"
            "|x 566F6C756D65207469746C653A2041 01 0A 07 1B 42 0D0A\n");
  ChildResult run = Kestrix({"t"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ScreenRows(run.out)[6], StatusRow(1, "A☺◙•←B"));
  EXPECT_EQ(ReadFile("T.HED"),
            "T,1,,,,,,,A\x01\n\x07\x1b"
            "B\r\n");
}

TEST(VolumeLoopTest, ShellSyntaxInTheTapeNameRunsNothing) {
  ScratchDir scratch;
  // What a shell given the name would run: it leaves a file "pwned".
  WriteNativeFakeTape({"args pwned"}, "PWNED");
  WriteFile("tape.img", Tape({"A"}));
  ChildResult run = Kestrix({"x&pwned&"}, InScratch(scratch));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(FilesLeft(scratch), (Files{{"X&PWNED&.FIL",
                                        "X&PWNED&,1,\\,A,03-10-93  ,06:00,"
                                        "AM,100\r\n"},
                                       {"X&PWNED&.HED",
                                        "X&PWNED&,1,Info 1,12,03-10-93  ,"
                                        "06:00,AM,CMS,Title 1\r\n"}}));

  ScratchDir quoted;
  WriteFile("tape.img", Tape({"A"}));
  run = Kestrix({"$(id)`id`"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(FilesLeft(quoted).count("$(ID)`ID.FIL"), 1u);
}

// A tape program of our own that notes what it was given.
ChildOptions FakeTape(const ScratchDir& scratch, const std::string& listing) {
  WriteNativeFakeTape(
      {"args " + (fs::path(scratch.path()) / "args.log").string(),
       "stdout " + listing});
  return InScratch(scratch);
}

TEST(VolumeLoopTest, PatternReachesTheTapeProgramUnexpanded) {
  ScratchDir scratch;
  WriteFile("A.TXT", "a file *.* would match");
  ChildOptions options = FakeTape(scratch, "Error 45: Volume not found.\\r\\n");
  ChildResult run = Kestrix({"t", "/v7"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("args.log"), "Search\n*.*\n/p\n/s\n/v=7\n");
}

TEST(VolumeLoopTest, MissingTapeProgramIsError5InGroup150) {
  ScratchDir scratch;
  fs::create_directory("empty");
  ChildOptions options;
  options.path = (fs::path(scratch.path()) / "empty").string();
  auto started = std::chrono::steady_clock::now();
  ChildResult run = Kestrix({"t"}, options);
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(5));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      ScreenRows(run.out),
      RunScreen({" Working on Volume 1", "Error # 5  Occurred at line  150"}));
#ifdef _WIN32
  EXPECT_EQ(run.err,
            "kestrix: Tape: not found beside kestrix.exe or on PATH"
            " (error 5 at line 150)\r\n");
#else
  EXPECT_EQ(run.err,
            "kestrix: Tape: not found on PATH (error 5 at line 150)\n");
#endif
  // No listing was ever written, so none is left.
  Files left = scratch.Files();
  left.erase("empty");
  EXPECT_EQ(left, (Files{{"T.FIL", ""}, {"T.HED", ""}}));
}

// Where the tape program is looked for. On Windows the one beside
// kestrix.exe comes first, as Windows finds a program's companions, so the
// unpacked folder works without being on PATH; then PATH. Linux looks on
// PATH alone. Neither takes one from the current directory.
TEST(VolumeLoopTest, TapeProgramIsFoundBesideOnWindowsThenOnPath) {
#ifdef _WIN32
  const bool windows = true;
  const std::string exe = ".exe";
  const std::string not_found =
      "kestrix: Tape: not found beside kestrix.exe or on PATH"
      " (error 5 at line 150)\r\n";
#else
  const bool windows = false;
  const std::string exe;
  const std::string not_found =
      "kestrix: Tape: not found on PATH (error 5 at line 150)\n";
#endif
  const std::vector<std::string> not_found_screen =
      RunScreen({" Working on Volume 1", "Error # 5  Occurred at line  150"});
  const std::vector<std::string> fake_screen =
      RunScreen({StatusRow(1, "End of Tape...")});
  const std::vector<std::string> standin_screen =
      RunScreen({StatusRow(1, "Volume 1"), StatusRow(2, "End of Tape...")});
  struct Case {
    const char* what;
    bool beside;           // the fake Tape beside kestrix
    bool in_current;       // the fake Tape in the current directory
    bool standin_on_path;  // the stand-in on PATH, else an empty folder
    bool fake_taken;       // the fake ran (else the stand-in, or none)
    bool found;
  };
  const Case cases[] = {
      {"beside only", true, false, false, windows, windows},
      {"beside and on PATH", true, false, true, windows, true},
      {"in the current directory only", false, true, false, false, false},
      {"in the current directory and on PATH", false, true, true, false, true},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 1));
    WriteNativeFakeTape({"stdout Error 45: Volume not found.\\r\\n"});
    fs::create_directory("app");
    fs::create_directory("empty");
    fs::copy_file(BinDir() + "/kestrix" + exe, "app/kestrix" + exe);
    if (c.beside) fs::copy_file("bin/Tape" + exe, "app/Tape" + exe);
    if (c.in_current) fs::copy_file("bin/Tape" + exe, "Tape" + exe);
    ChildOptions options;
    options.environment = {"TAPE=tape.img", FakeTapeEnvironment()};
    options.path = c.standin_on_path
                       ? BinDir()
                       : (fs::path(scratch.path()) / "empty").string();
    ChildResult run =
        RunChild({(fs::path(scratch.path()) / "app" / "kestrix").string(), "t"},
                 options);
    Files left = FilesLeft(scratch);
    left.erase("app");
    left.erase("empty");
    left.erase("Tape" + exe);
    if (!c.found) {
      EXPECT_EQ(run.status, 1) << c.what;
      EXPECT_EQ(run.err, not_found) << c.what;
      EXPECT_EQ(ScreenRows(run.out), not_found_screen) << c.what;
      EXPECT_EQ(left, (Files{{"T.FIL", ""}, {"T.HED", ""}})) << c.what;
    } else if (c.fake_taken) {
      EXPECT_EQ(run.status, 0) << c.what;
      EXPECT_EQ(run.err, "") << c.what;
      EXPECT_EQ(ScreenRows(run.out), fake_screen) << c.what;
      EXPECT_EQ(left, (Files{{"T.FIL", ""}, {"T.HED", ""}})) << c.what;
    } else {
      EXPECT_EQ(run.status, 0) << c.what;
      EXPECT_EQ(run.err, "") << c.what;
      EXPECT_EQ(ScreenRows(run.out), standin_screen) << c.what;
      EXPECT_EQ(left, (Files{{"T.FIL", TapeRecords(1, 1)},
                             {"T.HED", TapeHeaders(1)}}))
          << c.what;
    }
  }
}

// A listing captured from a drive, catalogued where it lies: the run
// writes its own listing beside it, never into it, so it is never emptied,
// under its own tape name, another, or the first eight letters of a longer
// one, however its directory is named. With /K the listing read to its end
// takes its place, byte for byte the same.
TEST(VolumeLoopTest, CapturedListingCataloguedWhereItLies) {
  const std::string captured =
      "Volume # 1                  Set 1\r\n"
      "Volume title: One\r\n"
      "A.DAT                    1  03-10-93    06:00 AM \\\r\n";
  auto catalogue = [](const std::string& name, const std::string& tape) {
    return Files{
        {name + ".FIL", tape + ",1,\\,A.DAT,03-10-93  ,06:00,AM,1\r\n"},
        {name + ".HED", tape + ",1,Set 1,,,,,,One\r\n"}};
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string stem;  // of the captured listing
    bool absolute;     // TAPE names the directory by its full path
    Files made;
  } cases[] = {
      {{"old"}, "OLD", false, catalogue("OLD", "OLD")},
      {{"old"}, "OLD", true, catalogue("OLD", "OLD")},
      {{"old", "/k"}, "OLD", false, catalogue("OLD", "OLD")},
      {{"other"}, "OLD", false, catalogue("OTHER", "OTHER")},
      {{"longtape9"}, "LONGTAPE", false, catalogue("LONGTAPE", "LONGTAPE9")},
  };
  for (const Case& c : cases) {
    std::string what = c.arguments[0] + (c.absolute ? " absolute" : "") +
                       (c.arguments.size() > 1 ? " /k" : "");
    ScratchDir scratch;
    WriteFile(c.stem + ".1", captured);
    ChildOptions options;
    options.environment.push_back("TAPE=" +
                                  (c.absolute ? scratch.path() : "."));
    ChildResult run = Kestrix(c.arguments, options);
    EXPECT_EQ(run.status, 0) << what;
    EXPECT_EQ(run.err, "") << what;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "One"), StatusRow(2, "End of Tape...")}))
        << what;
    Files expected = c.made;
    expected[c.stem + ".1"] = captured;
    // The stand-in's index of the listings.
    expected["Tape.index"] = "Tape listings index 1\n1 1 " + c.stem + "\n";
    EXPECT_EQ(scratch.Files(), expected) << what;
  }
}

// What stood at <TapeName>.<n> before the volume is the user's: a run
// without /K leaves it as it was, /K replaces it with the listing read to
// its end, and after a failed volume it stays and the new listing goes.
// Where nothing stood, the listing of a failed volume is left in its
// place. What a dead run left under the spare name goes where the run
// uses that name.
TEST(VolumeLoopTest, ListingThatStoodBeforeTheVolume) {
  const std::string listing = DriveListing(1);
  const std::string failed =
      "kestrix: T: Tape ended with status 3 on volume 1 (error 57 at line "
      "150)\n";
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> arguments;
    Files before;
    int status;
    std::string err;
    Files left;
  } cases[] = {
      {"kept by an earlier run, no /K",
       {"/v=1 file v1", kEndOfTape},
       {"t"},
       {{"T.1", "kept\r\n"}},
       0,
       "",
       {{"T.1", "kept\r\n"},
        {"T.FIL", DriveRecords(1)},
        {"T.HED", kDriveHeader}}},
      {"kept by an earlier run, /K",
       {"/v=1 file v1", kEndOfTape},
       {"t", "/k"},
       {{"T.1", "kept\r\n"}},
       0,
       "",
       {{"T.1", listing}, {"T.FIL", DriveRecords(1)}, {"T.HED", kDriveHeader}}},
      {"a dead run's spare",
       {"/v=1 file v1", kEndOfTape},
       {"t"},
       {{"T.$$$", "left by a dead run"}},
       0,
       "",
#ifdef _WIN32
       {{"T.FIL", DriveRecords(1)}, {"T.HED", kDriveHeader}}},
#else
       // Here the listing has no name while it is written, so no run
       // leaves one under the spare name, and a file by that name stays.
       {{"T.$$$", "left by a dead run"},
        {"T.FIL", DriveRecords(1)},
        {"T.HED", kDriveHeader}}},
#endif
      {"failed volume over the user's listing",
       {"stdout half a listing\\r\\n", "exit 3"},
       {"t"},
       {{"T.1", "kept\r\n"}},
       1,
       failed,
       {{"T.1", "kept\r\n"}, {"T.FIL", ""}, {"T.HED", ""}}},
      {"failed volume where nothing stood",
       {"stdout half a listing\\r\\n", "exit 3"},
       {"t"},
       {},
       1,
       failed,
       {{"T.1", "half a listing\r\n"}, {"T.FIL", ""}, {"T.HED", ""}}},
      {"the tape program removes the listing's name",
       {"remove T.1", "file v1", "exit 3"},
       {"t"},
       {},
       1,
       failed,
       {{"T.1", listing}, {"T.FIL", ""}, {"T.HED", ""}}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape(c.steps);
    WriteFile("v1", listing);
    for (const auto& [name, bytes] : c.before) WriteFile(name, bytes);
    ChildResult run = Kestrix(c.arguments, InScratch(scratch));
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.what;
    Files left = FilesLeft(scratch);
    left.erase("v1");
    EXPECT_EQ(left, c.left) << c.what;
  }
}

#ifndef _WIN32
// (On Windows the run opens its catalogue files sharing nothing but
// reading, so no other program can change them under it.)

// The tape program changes the run's own catalogue files between volumes:
// the run never writes on into a file that is no longer its own, nor takes
// it for a success. Volume 1's records fill more than one block, so some
// are in the catalogue before volume 2 is listed.
TEST(VolumeLoopTest, CatalogueChangedUnderTheRun) {
  const std::string changed =
      "kestrix: T.FIL: changed by another program during the run (error 75 "
      "at line 150)\n";
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> arguments;
    std::string err;
    Files left;
  } cases[] = {
      {"emptied",
       {"/v=2 empty T.FIL", "/v=1 file v1", kEndOfTape},
       {"t"},
       changed,
       {{"T.FIL", ""}, {"T.HED", kDriveHeader}}},
      {"both removed",
       {"/v=2 remove T.FIL", "/v=2 remove T.HED", "/v=1 file v1", kEndOfTape},
       {"t"},
       changed,
       {}},
      {"the header removed",
       {"/v=2 remove T.HED", "/v=1 file v1", kEndOfTape},
       {"t"},
       "kestrix: T.HED: changed by another program during the run (error 75 "
       "at line 150)\n",
       {{"T.FIL", DriveRecords(20)}}},
      {"a directory in its place",
       {"/v=2 remove T.FIL", "/v=2 mkdir T.FIL", "/v=1 file v1", kEndOfTape},
       {"t"},
       changed,
       {{"T.FIL", "<dir>"}, {"T.HED", kDriveHeader}}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape(c.steps);
    WriteFile("v1", DriveListing(20));
    ChildResult run = Kestrix(c.arguments, InScratch(scratch));
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.what;
    Files left = FilesLeft(scratch);
    left.erase("v1");
    // The listing of the volume the failure ended stays, as after any.
    Files expected = c.left;
    expected["T.2"] = "Error 45: Volume not found.\r\n";
    EXPECT_EQ(left, expected) << c.what;
  }
}

#endif

#ifndef _WIN32
// (Ctrl-C is sent here as a POSIX signal.)

std::string Record(int volume, const std::string& name) {
  return "T," + std::to_string(volume) + ",\\," + name +
         ",03-10-93  ,06:00,AM,100\r\n";
}

std::string Header(int volume, const std::string& title) {
  return "T," + std::to_string(volume) + ",Info " + std::to_string(volume) +
         ",12,03-10-93  ,06:00,AM,CMS," + title + "\r\n";
}

TEST(VolumeLoopTest, InterruptWhileTheTapeProgramRuns) {
  ScratchDir scratch;
  WriteFile("tape.img", Tape({"A", "B"}) + "DELAY 30\n");
  std::vector<std::string> argv = {BinDir() + "/kestrix", "t"};
  ChildOptions options;
  options.environment.push_back("TAPE=tape.img");
  Child child(argv, options);
  int run_pid = child.pid();
  // Once the tape program lists volume 2, the run waits for it.
  ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 2) >= 0; }));
  auto interrupted = std::chrono::steady_clock::now();
  kill(child.pid(), SIGINT);
  ChildResult run = child.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted,
            std::chrono::seconds(5));
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(ReadFile("T.FIL"), Record(1, "A"));
  EXPECT_EQ(ReadFile("T.HED"), Header(1, "Title 1"));
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], StatusRow(1, "Title 1"));
  EXPECT_EQ(rows[7], " Working on Volume 2");
}

#endif

}  // namespace
}  // namespace kestrix
