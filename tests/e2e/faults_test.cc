// Failures a user meets: a full disk, no file handles left, names and
// directories that do not work, files that may not be written, and
// listings of any bytes at all. Each leaves exactly the files it should.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "runtime/sanitizer.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::string kOutputName =
    std::string(19, ' ') + " Illegal Output Filename!";

#ifndef _WIN32
// (Limits, locks, links and file handles run out are POSIX's to stage.)

// The catalogue a run without limits writes.
Files FullRun(const std::string& image) {
  ScratchDir scratch;
  WriteFile("tape.img", image);
  Kestrix({"t"});
  return FilesLeft(scratch);
}

// The disk fills in the middle of a record: the catalogue is cut back to
// the end of the last whole record, and the header file is written out.
TEST(FaultsTest, FullDiskLeavesOnlyWholeRecords) {
  std::string image = TapeImage(6, 40);
  Files full = FullRun(image);
  ASSERT_GT(full["T.FIL"].size(), 8000u);
  // The program itself ignores the limit's signal, whatever it was given.
  for (auto disposition : {SIG_DFL, SIG_IGN}) {
    ScratchDir scratch;
    WriteFile("tape.img", image);
    ChildOptions limited = BeforeExec([disposition] {
      signal(SIGXFSZ, disposition);
      rlimit limit{5000, 5000};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    ChildResult run = Kestrix({"t"}, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "kestrix: T.FIL: File too large (error 61 at line 300)\n");
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u);
    int volume = 0;
    for (int row = 7; row <= 22; ++row) {
      // The report follows the failing volume's row and an empty one.
      if (rows[row - 1] == "Error # 61  Occurred at line  300") {
        volume = row - 8;
      }
    }
    ASSERT_GT(volume, 1) << run.out;
    Files left = FilesLeft(scratch);
    // The limit falls inside a record.
    ASSERT_NE(full["T.FIL"].substr(4998, 2), "\r\n");
    std::string whole = full["T.FIL"].substr(0, 5000);
    whole.erase(whole.rfind("\r\n") + 2);
    EXPECT_EQ(left["T.FIL"], whole);
    // Every header record of the volumes read, the failing one's included.
    EXPECT_EQ(left["T.HED"], TapeHeaders(volume));
    // The listing being read when the disk filled stays.
    EXPECT_EQ(left.count("T." + std::to_string(volume)), 1u);
    EXPECT_EQ(left.size(), 3u);
  }
}

// The disk fills as the catalogue is closed, and the header file cannot
// be finished either: the report on the screen is the run's
// result, with its status and its one line on standard error. Both files
// hold whole records.
TEST(FaultsTest, ReportedFailureStaysTheResultWhenFilesCannotBeFinished) {
  // Every listing stays under the limit. The titles of the first two
  // volumes, eight each, bring the header file to it with a part block
  // still to write; the file records of the next two then take the
  // catalogue past it.
  std::string image;
  for (int v = 1; v <= 2; ++v) {
    image += "VOLUME\n| Volume #     " + std::to_string(v) + "\n";
    for (int t = 0; t < 8; ++t) {
      image += "| Volume title: " + std::string(55, 'a' + v) +
               std::to_string(t) + "\n";
    }
  }
  for (int v = 3; v <= 4; ++v) {
    image += "VOLUME\nTITLE " + std::string(20, 'a' + v) + "\nDIR \\D\n";
    for (int f = 1; f <= 15; ++f) {
      image += "FILE F" + std::to_string(v) + "-" + std::to_string(f) +
               " 1 03-10-93 06:00 PM\n";
    }
  }
  Files full;
  {
    ScratchDir scratch;
    WriteFile("tape.img", image);
    Kestrix({"t"});
    full = FilesLeft(scratch);
  }
  ASSERT_GT(full["T.FIL"].size(), 1024u);
  ASSERT_GT(full["T.HED"].size(), 1024u);
  ASSERT_LT(full["T.HED"].size(), 1536u);
  ScratchDir scratch;
  WriteFile("tape.img", image);
  ChildOptions limited = BeforeExec([] {
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  ChildResult run = Kestrix({"t"}, limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kestrix: T.FIL: File too large (error 61 at line 300)\n");
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], StatusRow(1, std::string(55, 'b') + "7"));
  EXPECT_EQ(rows[7], StatusRow(2, std::string(55, 'c') + "7"));
  EXPECT_EQ(rows[8], StatusRow(3, std::string(20, 'd')));
  EXPECT_EQ(rows[9], StatusRow(4, std::string(20, 'e')));
  // The catalogue's last part block is what no longer fits.
  EXPECT_EQ(rows[10], StatusRow(5, "End of Tape..."));
  EXPECT_EQ(rows[11], "Error # 61  Occurred at line  300");
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << row;
  // Each file cut back to the last whole record within the limit.
  auto whole = [](const std::string& bytes) {
    std::string cut = bytes.substr(0, 1024);
    return cut.erase(cut.rfind("\r\n") + 2);
  };
  Files left = FilesLeft(scratch);
  EXPECT_EQ(left["T.FIL"], whole(full["T.FIL"]));
  EXPECT_EQ(left["T.HED"], whole(full["T.HED"]));
  // The listing that was open stays.
  EXPECT_NE(left["T.5"].find("Error 45: Volume not found."), std::string::npos);
  EXPECT_EQ(left.size(), 3u);
}

// A second run with the same tape name, started while the first is
// converting, stops at once and changes no file; the first writes its
// whole catalogue.
TEST(FaultsTest, SecondRunOnTheSameCatalogueChangesNothing) {
  // Long enough to outlast the second run and its 2-second wait.
  std::string image = TapeImage(3, 50) + "DELAY 5\n";
  Files full = FullRun(TapeImage(3, 50));
  ScratchDir scratch;
  WriteFile("tape.img", image);
  ChildOptions options;
  options.environment.push_back("TAPE=tape.img");
  Child first({BinDir() + "/kestrix", "t"}, options);
  int run_pid = first.pid();
  ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 3) >= 0; }));
  // Nothing may change while the first run lists volume 3.
  auto outputs = [&] { return FilesLeft(scratch); };
  Files before = outputs();
  ChildResult second = Kestrix({"t"});
  EXPECT_EQ(second.status, 1);
  std::vector<std::string> rows = ScreenRows(second.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], kOutputName);
  EXPECT_TRUE(outputs() == before);
  ChildResult run = first.Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(FilesLeft(scratch) == full);
}

// A link planted where an output or a listing must go is in the way: the
// run stops with the group's report and the file it points to is left
// alone, and so is the link.
TEST(FaultsTest, PlantedLinksAreNotFollowed) {
  struct Case {
    const char* link;
    std::string row7, row8;
    Files left;
  } cases[] = {
      {"T.FIL", kOutputName, "", {}},
      {"T.HED", kOutputName, "", {{"T.FIL", ""}}},
      {"T.1",
       " Working on Volume 1",
       "Error # 75  Occurred at line  150",
       {{"T.FIL", ""}, {"T.HED", ""}}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 1));
    WriteFile("victim", "precious");
    fs::create_symlink("victim", c.link);
    ChildResult run = Kestrix({"t"});
    EXPECT_EQ(run.status, 1) << c.link;
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << c.link;
    EXPECT_EQ(rows[6], c.row7) << c.link;
    EXPECT_EQ(rows[7], c.row8) << c.link;
    EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
    fs::remove(c.link);
    Files left = FilesLeft(scratch);
    EXPECT_EQ(left["victim"], "precious") << c.link;
    left.erase("victim");
    EXPECT_EQ(left, c.left) << c.link;
  }
}

// Planted where a link shows what it points to, not what it is.
void PlantSpecialFile(const std::string& kind, const std::string& name) {
  if (kind == "<fifo>") {
    ASSERT_EQ(mkfifo(name.c_str(), 0666), 0) << name;
  } else if (kind == "<device>") {
    ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << name;
  } else {
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address),
        0)
        << name;
    close(listening);
  }
}

// A FIFO, a device or a socket where an output or a listing must go is in
// the way, as a directory is: the run neither hangs in the open nor writes
// to it, and leaves it where it was.
TEST(FaultsTest, SpecialFilesInTheWayAreNeverOpened) {
  struct Case {
    const char* name;
    std::string row7, row8, err;
    Files left;
  } cases[] = {
      {"T.FIL",
       kOutputName,
       "",
       "kestrix: T.FIL: error 75 (Path/File access error) at line 100\n",
       {}},
      {"T.HED",
       kOutputName,
       "",
       "kestrix: T.HED: error 75 (Path/File access error) at line 100\n",
       {{"T.FIL", ""}}},
      {"T.1",
       " Working on Volume 1",
       "Error # 75  Occurred at line  150",
       "kestrix: T.1: error 75 (Path/File access error) at line 150\n",
       {{"T.FIL", ""}, {"T.HED", ""}}},
  };
  bool devices = geteuid() == 0;
  for (const Case& c : cases) {
    for (std::string kind : {"<fifo>", "<device>", "<socket>"}) {
      if (kind == "<device>" && !devices) continue;  // needs root to make
      std::string what = kind + " at " + c.name;
      ScratchDir scratch;
      WriteFile("tape.img", TapeImage(1, 1));
      PlantSpecialFile(kind, c.name);
      ChildResult run = Kestrix({"t"});
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_EQ(run.err, c.err) << what;
      std::vector<std::string> rows = ScreenRows(run.out);
      ASSERT_EQ(rows.size(), 25u) << what;
      EXPECT_EQ(rows[6], c.row7) << what;
      EXPECT_EQ(rows[7], c.row8) << what;
      for (int row = 9; row <= 25; ++row) {
        EXPECT_EQ(rows[row - 1], "") << what << " row " << row;
      }
      Files expected = c.left;
      expected[c.name] = kind;
      EXPECT_EQ(FilesLeft(scratch), expected) << what;
    }
  }
}

TEST(FaultsTest, NoFileHandleLeftIsError67) {
#if KESTRIX_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer runtime itself needs file handles";
#endif
  ScratchDir scratch;
  WriteFile("tape.img", TapeImage(1, 1));
  ChildOptions limited = BeforeExec([] {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    rlimit limit{5, 5};  // standard input, output, error and the outputs
    setrlimit(RLIMIT_NOFILE, &limit);
  });
  ChildResult run = Kestrix({"t"}, limited);
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], " Working on Volume 1");
  EXPECT_EQ(rows[7], "Error # 67  Occurred at line  150");
  EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""}, {"T.HED", ""}}));
}

#endif

#ifdef _WIN32
// A drive letter this machine does not have.
std::string MissingDrive() {
  DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter);
  }
  ADD_FAILURE() << "every drive letter is taken";
  return "";
}
#endif

TEST(FaultsTest, OutputsThatCannotBeOpened) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void()> prepare;
    Files left;
  } cases[] = {
      {"directory where the catalogue goes",
       {"t"},
       [] { fs::create_directory("T.FIL"); },
       {{"T.FIL", "<dir>"}}},
      {"directory where the header goes",
       {"t"},
       [] { fs::create_directory("T.HED"); },
       {{"T.FIL", ""}, {"T.HED", "<dir>"}}},
      {"missing directory", {"nodir\\t"}, [] {}, {}},
      {"second dot", {"a.b"}, [] {}, {}},
      {"plus sign", {"a+b"}, [] {}, {}},
#ifdef _WIN32
      {"drive that is not there", {MissingDrive() + ":tape"}, [] {}, {}},
#else
      {"drive letter", {"c:tape"}, [] {}, {}},
#endif
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 1));
    c.prepare();
    auto started = std::chrono::steady_clock::now();
    ChildResult run = Kestrix(c.arguments);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_GE(waited, std::chrono::milliseconds(1900)) << c.what;
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << c.what;
    EXPECT_EQ(rows[6], kOutputName) << c.what;
    for (int row = 8; row <= 25; ++row) {
      EXPECT_EQ(rows[row - 1], "") << c.what << " row " << row;
    }
    EXPECT_EQ(FilesLeft(scratch), c.left) << c.what;
  }
}

// Tape names whose files would have no name of their own, or would be one
// of the original platform's devices: the files are named by the first 8
// characters, directories included, so D:\CATS\TAPE1 names D:\CATS\.FIL.
// None is created, here or at the root, and no report but the output-name
// message is shown.
TEST(FaultsTest, TapeNamesThatNameNoFileAreBadFileNames) {
  struct Case {
    std::string tape;
    std::string tape_name;  // as standard error names it
  } cases[] = {
      {"sub\\", "SUB\\"}, {"\\", "\\"},       {"d:\\cats\\tape1", "D:\\CATS\\"},
      {"con", "CON"},     {"Aux", "AUX"},     {"sub\\lpt1", "SUB\\LPT1"},
      {"com9", "COM9"},   {"nul.x", "NUL.X"}, {"t\x1f", "T?"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 1));
    fs::create_directory("SUB");
    ChildResult run = Kestrix({c.tape});
    EXPECT_EQ(run.status, 1) << c.tape;
    EXPECT_EQ(run.err, WithSystemLineEnds("kestrix: " + c.tape_name +
                                          ": error 64 (Bad file name) at "
                                          "line 100\n"))
        << c.tape;
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << c.tape;
    EXPECT_EQ(rows[6], kOutputName) << c.tape;
    for (int row = 8; row <= 25; ++row) {
      EXPECT_EQ(rows[row - 1], "") << c.tape << " row " << row;
    }
    EXPECT_EQ(FilesLeft(scratch), (Files{{"SUB", "<dir>"}})) << c.tape;
    EXPECT_TRUE(fs::is_empty("SUB")) << c.tape;
    EXPECT_FALSE(fs::exists("/.FIL")) << c.tape;
    EXPECT_FALSE(fs::exists("/.HED")) << c.tape;
  }
}

#ifndef _WIN32
// (Permissions are POSIX's to stage.)

// Permissions do not bind root, so these run as nobody when the tests run
// as root.
void DropPrivileges() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
    _exit(99);
  }
}

TEST(FaultsTest, FilesThatMayNotBeWritten) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int status;
    std::string row7, row8;
    Files left;
  } cases[] = {
      {"read-only directory",
       [] { fs::permissions(".", fs::perms(0555)); },
       1,
       kOutputName,
       "",
       {}},
      {"read-only header file",
       [] {
         WriteFile("T.HED", "kept\r\n");
         fs::permissions("T.HED", fs::perms(0444));
       },
       1,
       kOutputName,
       "",
       {{"T.FIL", ""}, {"T.HED", "kept\r\n"}}},
      // The listing is written beside it, never into it: it stays as the
      // user made it.
      {"read-only listing file",
       [] {
         WriteFile("T.1", "old listing\r\n");
         fs::permissions("T.1", fs::perms(0444));
       },
       0,
       StatusRow(1, "Volume 1"),
       StatusRow(2, "End of Tape..."),
       {{"T.FIL", TapeRecords(1, 1)},
        {"T.HED", TapeHeaders(1)},
        {"T.1", "old listing\r\n"}}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    // The programs are copied where the unprivileged user may run them.
    fs::create_directory("bin");
    fs::copy_file(BinDir() + "/kestrix", "bin/kestrix");
    fs::copy_file(BinDir() + "/Tape", "bin/Tape");
    WriteFile("tape.img", TapeImage(1, 1));
    fs::permissions(".", fs::perms(0777));
    c.prepare();
    ChildOptions options = BeforeExec(DropPrivileges);
    options.environment.push_back("TAPE=tape.img");
    options.path = scratch.path() + "/bin:/usr/bin:/bin";
    ChildResult run = RunChild({scratch.path() + "/bin/kestrix", "t"}, options);
    if (run.status == 99) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(run.status, c.status) << c.what;
    std::vector<std::string> rows = ScreenRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << c.what << run.err;
    EXPECT_EQ(rows[6], c.row7) << c.what;
    EXPECT_EQ(rows[7], c.row8) << c.what;
    fs::permissions(".", fs::perms(0755));
    EXPECT_EQ(FilesLeft(scratch), c.left) << c.what;
  }
}

#endif

// Listings of random bytes, and real listings cut off anywhere: a run
// ends normally or through the error report, never by a crash, and the
// same listing always leaves the same files.
TEST(FaultsTest, RandomAndTruncatedListings) {
  std::mt19937 random(20261222);
  std::string real;
  {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 30));
    ChildResult listing =
        RunChild({"Tape", "Search", "*.*", "/v=1"},
                 ChildOptions{{"TAPE=tape.img"}, "", nullptr, ""});
    real = listing.out;
  }
  const std::string alphabet =
      std::string("\r\n\x1a\0 AMP<DIR>Volume # Created on title: Error 45", 48);
  for (int trial = 0; trial < 40; ++trial) {
    std::string bytes;
    if (trial % 2 == 0) {
      bytes = real.substr(0, random() % real.size());
    } else {
      std::size_t length = random() % 3000;
      for (std::size_t i = 0; i < length; ++i) {
        bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                   : alphabet[random() % alphabet.size()];
      }
    }
    std::string hex;
    for (unsigned char c : bytes) {
      static const char digits[] = "0123456789ABCDEF";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    std::string image = "VOLUME\n|x " + hex + "\n";
    Files first;
    for (int again = 0; again < 2; ++again) {
      ScratchDir scratch;
      WriteFile("tape.img", image);
      ChildResult run = Kestrix({"t", "/v1", "/k"});
      EXPECT_TRUE(run.status == 0 || run.status == 1)
          << "trial " << trial << " status " << run.status;
      EXPECT_EQ(ScreenRows(run.out).size(), 25u) << "trial " << trial;
      Files left = FilesLeft(scratch);
      if (again == 0) {
        first = left;
      } else {
        EXPECT_EQ(left, first) << "trial " << trial;
      }
    }
  }
}

}  // namespace
}  // namespace kestrix
