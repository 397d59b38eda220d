// Faults of the stand-in Tape program that once passed every other case:
// each case is named after the fault it catches.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "listing/listing_fields.h"
#include "scratch_dir.h"
#include "tape_backup.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// The lines of a tape image that start with `keyword` and a space.
std::vector<std::string> ImageLines(const std::string& image,
                                    const std::string& keyword) {
  std::vector<std::string> found;
  std::string text = ReadFile(image);
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.starts_with(keyword + " ")) found.push_back(line);
  }
  return found;
}

ChildResult Backup(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {"Tape", "Backup"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> all = {"TAPE=t.img"};
  all.insert(all.end(), environment.begin(), environment.end());
  return RunChild(argv, ChildOptions{all, "", nullptr, ""});
}

// The 8.3 form holds 8 characters before the dot and 3 after: a name of
// one more in either part is no such name, and gets a short form.
TEST(TapeStandInFaultsTest, NineCharacterBaseNameGetsAShortForm) {
  struct Case {
    std::string name;
    std::string short_name;
  } cases[] = {
      {"abcdefgh", "ABCDEFGH"},         {"abcdefghi", "ABFAD7~1"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"}, {"ABCDEFGHI.TXT", "AB0D63~1.TXT"},
      {"A.TEXT", "A794E~1.TEX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tape::ShortNames({c.name}),
              std::vector<std::string>{c.short_name})
        << c.name;
  }
}

// Half past noon is in the afternoon, half past midnight in the morning:
// the hour of a backed up file is on the 12-hour clock with its mark.
// (The zone is UTC, so that each time is the one listed.)
TEST(TapeStandInFaultsTest, TwelveThirtyIsPm) {
  ScratchDir scratch;
  fs::create_directories("tree");
  constexpr std::int64_t kNewYear2000 = 946684800;  // 00:00 UTC
  struct Case {
    std::string file;
    std::int64_t seconds;  // after midnight
    std::string listed;
  } cases[] = {
      {"A", 30 * 60, "A                        1  01-01-00    12:30 AM \\"},
      {"B", 11 * 3600 + 59 * 60,
       "B                        1  01-01-00    11:59 AM \\"},
      {"C", 12 * 3600, "C                        1  01-01-00    12:00 PM \\"},
      {"D", 12 * 3600 + 30 * 60,
       "D                        1  01-01-00    12:30 PM \\"},
      {"E", 13 * 3600 + 5 * 60,
       "E                        1  01-01-00    01:05 PM \\"},
      {"F", 23 * 3600 + 59 * 60,
       "F                        1  01-01-00    11:59 PM \\"},
  };
  for (const Case& c : cases) {
    WriteFile("tree/" + c.file, "x");
    fs::last_write_time(
        "tree/" + c.file,
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
            std::chrono::seconds(kNewYear2000 + c.seconds))));
  }
  ChildResult backup = Backup({"tree"}, {"TZ=UTC"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  std::vector<std::string> files;
  for (const std::string& line : ListingLines(Search("t.img", 1).out)) {
    if (ClassifyLine(line) == LineKind::kFile) files.push_back(line);
  }
  ASSERT_EQ(files.size(), std::size(cases));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i], cases[i].listed);
  }
}

// A title is one line of the image and of the listing: a carriage return
// or line feed in it is listed as _, never as a line end the catalogue
// would take for the end of the title.
TEST(TapeStandInFaultsTest, CarriageReturnInTitleNeverSplitsTheTitleLine) {
  struct Case {
    std::string title;
    std::string listed;
  } cases[] = {
      {"Week\r12", "Week_12"},    {"Week\n12", "Week_12"},
      {"Week\r\n12", "Week__12"}, {"Week 12\r", "Week 12_"},
      {"\rWeek", "_Week"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    fs::create_directories("tree");
    WriteFile("tree/A.TXT", "abc");
    ChildResult backup = Backup({"tree", "/t=" + c.title});
    ASSERT_EQ(backup.status, 0) << c.listed << backup.err;
    EXPECT_EQ(ImageLines("t.img", "TITLE"),
              std::vector<std::string>{"TITLE " + c.listed});
    ChildResult search = Search("t.img", 1);
    EXPECT_EQ(search.status, 0) << c.listed << search.err;
    std::vector<std::string> lines = ListingLines(search.out);
    ASSERT_EQ(lines.size(), 7u) << c.listed;
    EXPECT_EQ(lines[2], "Volume title: " + c.listed);
    EXPECT_EQ(lines[4].substr(0, 12), "A.TXT       ") << c.listed;
  }
}

// The volume information a backup takes from its directory's name holds
// the first 19 characters of it, each whole: a cut inside a character
// would leave a line that is no UTF-8, listed byte for byte.
TEST(TapeStandInFaultsTest, InfoIsCutAtNineteenCharactersNeverInsideOne) {
  ScratchDir scratch;
  // The 19-byte mark falls inside the second é.
  const std::u8string name = u8"Crème brûlée d'étés passés";
  std::error_code made;
  fs::create_directories(fs::path(name) / "sub", made);
#ifdef _WIN32
  // Under Wine a file name is as good as the host's locale: without a
  // UTF-8 one these letters name no file there.
  if (made) GTEST_SKIP() << "the host's file names cannot hold " << made;
#endif
  ASSERT_FALSE(made) << made.message();
  ChildResult backup =
      Backup({std::string(name.begin(), name.end()), "/t=Desserts"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(ImageLines("t.img", "INFO"),
            std::vector<std::string>{"INFO Crème brûlée d'étés"});
  std::vector<std::string> lines = ListingLines(Search("t.img", 1).out);
  ASSERT_EQ(lines.size(), 7u);
  // In the code page: è 8A, û 96, é 82. The serial is the time of the
  // backup.
  const std::string volume_line =
      "Volume # 1                  Cr\x8Ame br\x96l\x82"
      "e d'\x82t\x82s Serial no. ";
  EXPECT_EQ(lines[0].substr(0, volume_line.size()), volume_line);
  EXPECT_EQ(lines[0].size(), volume_line.size() + 9);
  ListingFields fields;
  TakeVolumeFields(lines[0], fields);
  EXPECT_EQ(fields.vol_info,
            "Cr\x8Ame br\x96l\x82"
            "e d'\x82t\x82s");
}

// Volume numbers go up to 32767, the last a 16-bit counter reaches: a
// listing of that number is one, a number beyond it names no listing.
TEST(TapeStandInFaultsTest, ListingOfVolume32767IsAListing) {
  ScratchDir scratch;
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
  WriteFile("old/T.32767", "the last\r\n");
  WriteFile("old/T.32768", "no listing\r\n");
  struct Case {
    int volume;
    std::string listing;
  } cases[] = {
      {1, "one\r\n"},
      {32766, "Error 61: Volume is a continuation\r\n"},
      {32767, "the last\r\n"},
      {32768, "Error 45: Volume not found.\r\n"},
  };
  for (const Case& c : cases) {
    ChildResult run = Search("old", c.volume);
    EXPECT_EQ(run.status, 0) << c.volume << run.err;
    EXPECT_EQ(run.err, "") << c.volume;
    EXPECT_EQ(run.out, c.listing) << c.volume;
  }
}

// A number missing below the last listing's is a continuation volume, in
// whatever order the directory gives its names: several tapes, their
// listings made in rising and in falling order, each gap below the last;
// found from the names (the directory's index removed first) and again
// through the index that Search leaves.
TEST(TapeStandInFaultsTest, GapIsAContinuationWhateverTheDirectoryOrder) {
  struct Case {
    std::string stem;
    bool falling;  // the listings made from the last down
  } cases[] = {
      {"T", false},
      {"WEEKLY", true},
      {"Tape", false},
      {"B2", true},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    fs::create_directories("old");
    for (int i = 0; i < 10; ++i) {
      int volume = c.falling ? 19 - 2 * i : 2 * i + 1;
      WriteFile("old/" + c.stem + "." + std::to_string(volume),
                "volume " + std::to_string(volume) + "\r\n");
    }
    for (int volume = 1; volume <= 20; ++volume) {
      std::string listing =
          volume % 2 == 1 ? "volume " + std::to_string(volume) + "\r\n"
          : volume < 19   ? "Error 61: Volume is a continuation\r\n"
                          : "Error 45: Volume not found.\r\n";
      fs::remove("old/Tape.index");
      for (const char* way : {"from the names", "again"}) {
        ChildResult run = Search("old", volume);
        EXPECT_EQ(run.status, 0) << c.stem << volume << way << run.err;
        EXPECT_EQ(run.out, listing) << c.stem << volume << way;
      }
    }
  }
}

// A size of more than 13 digits fits no size column: the line is not
// understood, and the listing is cut short there.
TEST(TapeStandInFaultsTest, FourteenDigitSizeIsRefused) {
  ScratchDir scratch;
  WriteFile("t.img",
            "VOLUME\nTITLE Sizes\nFILE A 9999999999999 01-01-90 01:00 AM\n"
            "FILE B 12345678901234 01-01-90 01:00 AM\n"
            "FILE C 1 01-01-90 01:00 AM\n");
  ChildResult run = Search("t.img", 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "\r\nTape: t.img:4: FILE size is not a number of up to 13 "
            "digits: 12345678901234\r\n");
  EXPECT_EQ(run.out,
            "Volume # 1                                      Serial no. \r\n"
            "Created on 01-01-80  at  12:00 AM  by    \r\n"
            "Volume title: Sizes\r\n"
            "\r\n"
            "A            9999999999999  01-01-90    01:00 AM \\\r\n");
}

// Volumes are numbered from 1: a Search of volume 0, or of none, is a
// command line not understood, never an empty listing taken for a volume.
TEST(TapeStandInFaultsTest, VolumeZeroIsTheUsage) {
  ScratchDir scratch;
  WriteFile("t.img", "VOLUME\nTITLE One\nFILE A 1 01-01-90 01:00 AM\n");
  const std::string usage = WithSystemLineEnds(
      "usage: Tape Search <pattern> [/p] [/s] /v=<n>\n"
      "       Tape Backup <directory> [/t=<title>]\n"
      "The tape in the drive is the image file named by TAPE.\n");
  for (std::vector<std::string> volume :
       {std::vector<std::string>{"/v=0"}, {"/V=0"}, {"/v=-1"}, {"/v=x"}, {}}) {
    std::vector<std::string> argv = {"Tape", "Search", "*.*", "/p", "/s"};
    argv.insert(argv.end(), volume.begin(), volume.end());
    ChildResult run =
        RunChild(argv, ChildOptions{{"TAPE=t.img"}, "", nullptr, ""});
    std::string what = volume.empty() ? "no /v" : volume[0];
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(run.err, usage) << what;
  }
  EXPECT_EQ(Search("t.img", 1).status, 0);
}

#ifndef _WIN32
// The files a directory holds, by name.
std::vector<std::string> Left(const std::string& directory) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(directory))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  return left;
}

// Permissions do not bind root: the backup runs as nobody then.
void DropPrivileges() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
    _exit(99);
  }
}

// Options that put `tape` in the drive and preload the shim making the
// reading of `file` fail after its first `after` bytes
// (tests/support/read_fails.cc).
ChildOptions ReadFails(const std::string& tape, const std::string& file,
                       std::size_t after) {
  ChildOptions options{{"TAPE=" + tape}, "", nullptr, ""};
  options.environment.push_back("LD_PRELOAD=" + BinDir() + "/read_fails.so");
  options.environment.push_back("READ_FAILS_FOR=" + file);
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                (asan ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0");
  options.environment.push_back("READ_FAILS_AFTER=" + std::to_string(after));
  return options;
}
#endif

// A tape that cannot be read at all is no tape (status 2, nothing
// listed); one that fails part way is a listing cut short (status 1),
// what was read before it listed: of an image and of captured listings.
TEST(TapeStandInFaultsTest, ReadErrorIsStatusOneAndNoTapeStatusTwo) {
#ifdef _WIN32
  GTEST_SKIP() << "the read error is staged by a preloaded library, which "
                  "Windows has not";
#else
  ScratchDir scratch;
  const std::string first_lines =
      "VOLUME\nTITLE One\nFILE A 1 01-01-90 01:00 AM\n";
  WriteFile("t.img", first_lines + "FILE B 2 01-01-90 01:00 AM\n");
  std::string whole = Search("t.img", 1).out;
  // The header and A's line.
  std::string before_b;
  for (const std::string& line : ListingLines(whole)) {
    if (line.starts_with("B ")) break;
    before_b += line + "\r\n";
  }
  fs::create_directories("old");
  const std::string captured = "Volume # 1\r\nVolume title: One\r\n";
  WriteFile("old/T.1", captured + "\r\nA.TXT\r\n");
  struct Case {
    std::string tape;
    std::string file;
    std::size_t after;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"t.img", "t.img", 0, 2, "",
       "cannot read the tape image t.img: Input/output error"},
      {"t.img", "t.img", first_lines.size(), 1, before_b,
       "cannot read the tape image t.img: Input/output error"},
      {"old", "T.1", 0, 2, "",
       "cannot read the listing old/T.1: Input/output error"},
      {"old", "T.1", captured.size(), 1, captured,
       "cannot read the listing old/T.1: Input/output error"},
  };
  for (const Case& c : cases) {
    ChildResult run = RunChild({"Tape", "Search", "*.*", "/p", "/s", "/v=1"},
                               ReadFails(c.tape, c.file, c.after));
    EXPECT_EQ(run.status, c.status) << c.tape << c.after;
    EXPECT_EQ(run.out, c.out) << c.tape << c.after;
    EXPECT_EQ(run.err, "\r\nTape: " + c.err + "\r\n") << c.tape << c.after;
  }
  EXPECT_EQ(Search("t.img", 1).out, whole);
  EXPECT_EQ(Left("."), (std::vector<std::string>{"old", "t.img"}));
#endif
}

// A lock file another user made, which this one may only read, locks all
// the same: the backup takes its turn and adds its volume, the lock file
// left as it was.
TEST(TapeStandInFaultsTest, BackupOntoAnotherUsersReadOnlyLockFile) {
#ifdef _WIN32
  GTEST_SKIP() << "file owners and modes are staged the POSIX way";
#else
  ScratchDir scratch;
  fs::create_directory("bin");
  fs::copy_file(BinDir() + "/Tape", "bin/Tape");
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  const std::string image = "VOLUME\nTITLE Old\n";
  WriteFile("t.img", image);
  WriteFile("t.img.lock", "");
  fs::permissions(".", fs::perms(0777));
  fs::permissions("t.img", fs::perms(0644));
  fs::permissions("t.img.lock", fs::perms(0444));
  ChildResult run =
      RunChild({scratch.path() + "/bin/Tape", "Backup", "tree"},
               ChildOptions{{"TAPE=t.img"}, "", DropPrivileges, ""});
  if (run.status == 99) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Left("."),
            (std::vector<std::string>{"bin", "t.img", "t.img.lock", "tree"}));
  EXPECT_EQ(ReadFile("t.img.lock"), "");
  EXPECT_EQ(fs::status("t.img.lock").permissions(), fs::perms(0444));
  EXPECT_TRUE(ReadFile("t.img").starts_with(image)) << ReadFile("t.img");
  EXPECT_EQ(ListingLines(Search("t.img", 1).out)[2], "Volume title: Old");
  std::vector<std::string> files;
  for (const std::string& line : ListingLines(Search("t.img", 2).out)) {
    if (ClassifyLine(line) == LineKind::kFile)
      files.push_back(line.substr(0, 26));
  }
  EXPECT_EQ(files, std::vector<std::string>{"A.TXT                    3"});
#endif
}

}  // namespace
}  // namespace kestrix
