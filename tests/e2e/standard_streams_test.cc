// What a script sees of a run outside the screen: the answers to --help
// and --version, and the one line on standard error that says why a run
// failed.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "frame/version.h"
#include "runtime/file_system.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const char kImage[] = "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n";

const std::string kHelp =
    "Usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] [/C]\n"
    "Catalogues each volume of the tape in the drive into TapeName.FIL "
    "(one\n"
    "record per file) and TapeName.HED (one record per volume).\n"
    "\n"
    "  /D'   enclose every text field in the quote character given\n"
    "  /M    merge the volume fields into every file record; no .HED file\n"
    "  /S    split each file name into name and extension fields\n"
    "  /K    keep the listing files TapeName.<n> of the volumes read\n"
    "  /V3   catalogue volume 3 only; /V-3 from volume 3 to the end\n"
    "  /C    write CSV for today's tools: header rows, UTF-8, YYYY-MM-DD "
    "dates,\n"
    "        24-hour times, text fields in double quotes (/D has no "
    "effect)\n"
    "\n"
    "  --help     show this text (also -h, -H, -?, /?)\n"
    "  --version  show the version\n";

// The help words: a tape is never named -H or /? by mistake.
TEST(StandardStreamsTest, HelpAndVersionRunNothing) {
  struct Case {
    std::string argument;
    std::string out;
  } cases[] = {
      {"--help", kHelp},
      {"-h", kHelp},
      {"-H", kHelp},
      {"-?", kHelp},
      {"/?", kHelp},
      {"--version",
       "kestrix " + std::string(kKestrixVersion) +
           "\n"
           "Catalogues a Colorado Tape Backup tape into delimited files.\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix({c.argument});
    EXPECT_EQ(run.status, 0) << c.argument;
    EXPECT_EQ(run.out, WithSystemLineEnds(c.out)) << c.argument;
    EXPECT_EQ(run.err, "") << c.argument;
    EXPECT_EQ(FilesLeft(scratch), Files{}) << c.argument;
  }
}

// Only the whole command line "--help" (-h, -?, /?) or "--version" is
// answered; with anything more, or in another case, it is a tape name as
// always.
TEST(StandardStreamsTest, HelpAmongOtherWordsIsATapeName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string catalogue;
  } cases[] = {
      {{"--help", "/m"}, "--HELP.FIL"},
      {{"-h", "/m"}, "-H.FIL"},
      {{"--HELP"}, "--HELP.FIL"},
      {{"--version", "/s"}, "--VERSIO.FIL"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments[0];
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.arguments[0];
    EXPECT_EQ(FilesLeft(scratch).count(c.catalogue), 1u) << c.arguments[0];
  }
}

TEST(StandardStreamsTest,
     FailureLineAfterTheScreen){struct Case{const char * what;
std::vector<std::string> arguments;
std::function<void()> prepare;
std::function<void()> before_exec;
std::string err;
}  // namespace
cases[] = {
    {"catalogue name taken by a directory",
     {"t"},
     [] { fs::create_directory("T.FIL"); },
     nullptr,
#ifdef _WIN32
     "kestrix: T.FIL: " + SystemErrorText(ERROR_ACCESS_DENIED) +
         " (error 75 at line 100)\n"},
#else
     "kestrix: T.FIL: Is a directory (error 75 at line 100)\n"},
#endif
    {"missing directory",
     {"nodir\\t"},
     [] {},
     nullptr,
#ifdef _WIN32
     "kestrix: NODIR\\T.FIL: " + SystemErrorText(ERROR_PATH_NOT_FOUND) +
         " (error 76 at line 100)\n"},
#else
     "kestrix: NODIR/T.FIL: No such file or directory (error 76 at line "
     "100)\n"},
#endif
    {"bad file name",
     {"a.b"},
     [] {},
     nullptr,
     "kestrix: A.B: error 64 (Bad file name) at line 100\n"},
    {"listing line too long",
     {"t"},
     [] {
       WriteFile("tape.img", "VOLUME\n| " + std::string(40000, 'A') + "\n");
     },
     nullptr,
     "kestrix: T: error 5 (Illegal function call) at line 300\n"},
#ifndef _WIN32
    {"file size limit",
     {"t"},
     [] {
       // Every listing fits under the limit, the catalogue does not.
       WriteFile("tape.img", SmallFilesImage(15, 10));
     },
     [] { LimitFileSizes(2000); },
     "kestrix: T.FIL: File too large (error 61 at line 300)\n"},
#endif
};
for (const Case& c : cases) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  c.prepare();
  ChildResult run = Kestrix(c.arguments, BeforeExec(c.before_exec));
  EXPECT_EQ(run.status, 1) << c.what;
  EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.what;
  EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.what;
}
}  // namespace kestrix

// The other run's hold on the catalogue is its lock: an flock on POSIX, on
// Windows a handle that shares nothing but reading.
TEST(StandardStreamsTest, CatalogueLockedByAnotherRun) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  WriteFile("T.FIL", "the other run's\r\n");
#ifdef _WIN32
  HANDLE other = CreateFileW(L"T.FIL", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ChildResult run = Kestrix({"t"});
  CloseHandle(other);
#else
  int other = open("T.FIL", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  ChildResult run = Kestrix({"t"});
  close(other);
#endif
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, WithSystemLineEnds(
                         "kestrix: T.FIL: another run is writing this file "
                         "(error 70 at line 100)\n"));
  EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", "the other run's\r\n"}}));
}

#ifndef _WIN32
// A lease another program holds refuses the open the way a lock would,
// but no run holds it: the line gives the system's words, never the
// lock's. The file is left as it was.
TEST(StandardStreamsTest, LeaseHeldElsewhereIsNoLock) {
  struct Case {
    std::string leased;
    std::string err;
    Files files;
  } cases[] = {
      {"T.FIL",
       "kestrix: T.FIL: " + SystemErrorText(EWOULDBLOCK) +
           " (error 70 at line 100)\n",
       {{"T.FIL", "kept\r\n"}}},
      // A listing is never opened for writing: the run goes on beside it.
      {"T.1",
       "",
       {{"T.1", "kept\r\n"},
        {"T.FIL", "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"},
        {"T.HED", "T,1,,,01-01-80  ,12:00,AM,,Only\r\n"}}},
  };
  // The holder is told of the break by SIGIO, which would end the test.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &saved);
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    WriteFile(c.leased, "kept\r\n");
    int holder = open(c.leased.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    if (fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
      close(holder);
      sigaction(SIGIO, &saved, nullptr);
      GTEST_SKIP() << "no lease can be taken here";
    }
    ChildResult run = Kestrix({"t"});
    close(holder);
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << c.leased;
    EXPECT_EQ(run.err, c.err) << c.leased;
    EXPECT_EQ(FilesLeft(scratch), c.files) << c.leased;
  }
  sigaction(SIGIO, &saved, nullptr);
}
#endif

}  // namespace
}  // namespace kestrix
