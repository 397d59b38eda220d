// The stand-in Tape program: its listing must be what the catalogue
// program reads, column for column.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "captured_listings.h"
#include "child_process.h"
#include "listing/listing_fields.h"
#include "reference_catalogue.h"
#include "scratch_dir.h"
#include "tape_backup.h"
#include "tape_listing.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// The separator the stand-in's messages put between a directory and a
// listing in it: the system's own.
#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

// The files a directory holds, by name.
std::vector<std::string> Left(const std::string& directory) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(directory))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  return left;
}

TEST(TapeStandInTest, ListingColumnsAreTheOnesTheCatalogueReads) {
  ScratchDir scratch;
  WriteFile("t.img",
            "VOLUME\nINFO Weekly set\nSERIAL 1A2B-3C4D\n"
            "CREATED 03-10-93 06:00 PM\nBY CMS 2.0\nTITLE Accounts\n"
            "FILE COMMAND.COM 47845 03-10-93 06:00 AM\n"
            "DIR \\DOS\\UTIL 03-11-93 07:15 PM\n"
            "FILE BIG.DAT 1234567890123 12-31-99 11:59 PM\n");
  ChildResult run = Search("t.img", 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines = ListingLines(run.out);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(ClassifyLine(lines[0]), LineKind::kVolume);
  EXPECT_EQ(ClassifyLine(lines[1]), LineKind::kCreated);
  EXPECT_EQ(ClassifyLine(lines[2]), LineKind::kTitle);
  EXPECT_EQ(ClassifyLine(lines[3]), LineKind::kBlank);
  EXPECT_EQ(ClassifyLine(lines[4]), LineKind::kFile);
  EXPECT_EQ(ClassifyLine(lines[5]), LineKind::kOther);  // the <DIR> line
  EXPECT_EQ(ClassifyLine(lines[6]), LineKind::kFile);
  EXPECT_EQ(ClassifyLine(lines[7]), LineKind::kBlank);
  EXPECT_EQ(lines[8], "   2 file(s)   1,234,567,937,968 bytes");

  ListingFields fields;
  TakeVolumeFields(lines[0], fields);
  TakeCreatedFields(lines[1], fields);
  TakeTitle(lines[2], fields);
  EXPECT_EQ(fields.vol_number, "1");
  EXPECT_EQ(fields.vol_info, "Weekly set");
  EXPECT_EQ(fields.vol_digits, "1234");
  EXPECT_EQ(fields.created_date, "03-10-93  ");
  EXPECT_EQ(fields.created_time, "06:00");
  EXPECT_EQ(fields.created_am_pm, "PM");
  EXPECT_EQ(fields.created_info, "CMS 2.0");
  EXPECT_EQ(fields.volume_title, "Accounts");

  EXPECT_EQ(lines[4], "COMMAND.COM         47,845  03-10-93    06:00 AM \\");
  EXPECT_EQ(lines[5], "UTIL               <DIR>    03-11-93    07:15 PM \\DOS");
  FileFields big = TakeFileFields(lines[6]);
  EXPECT_EQ(big.file_name, "BIG.DAT");
  EXPECT_EQ(ReferenceSize(big.size_column), 1234567890123);
  EXPECT_EQ(big.file_date, "12-31-99  ");
  EXPECT_EQ(big.file_time, "11:59");
  EXPECT_EQ(big.file_am_pm, "PM");
  EXPECT_EQ(big.file_dir, "\\DOS\\UTIL");
}

TEST(TapeStandInTest, EndOfTapeContinuationAndSubdirectories) {
  ScratchDir scratch;
  WriteFile("t.img",
            "# two volumes\nVOLUME\nFILE A 1 01-01-90 01:00 AM\n"
            "DIR \\SUB\nFILE B.TXT 2 01-01-90 01:00 AM\n"
            "FILE C.DOC 3 01-01-90 01:00 AM\n"
            "VOLUME\nCONTINUATION\nTITLE not shown\n");
  std::vector<std::string> two = ListingLines(Search("t.img", 2).out);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(ClassifyLine(two[0]), LineKind::kVolume);
  EXPECT_EQ(two[2], "Error 61: Volume is a continuation");
  EXPECT_EQ(ListingLines(Search("t.img", 3).out),
            std::vector<std::string>{"Error 45: Volume not found."});

  auto files = [](const ChildResult& run) {
    std::vector<std::string> names;
    for (const std::string& line : ListingLines(run.out)) {
      if (ClassifyLine(line) == LineKind::kFile)
        names.push_back(line.substr(0, 12));
    }
    return names;
  };
  EXPECT_EQ(files(Search("t.img", 1)),
            (std::vector<std::string>{"A           ", "B.TXT       ",
                                      "C.DOC       "}));
  EXPECT_EQ(files(Search("t.img", 1, "*.*", "/p")),
            std::vector<std::string>{"A           "});
  EXPECT_EQ(files(Search("t.img", 1, "*.TXT")),
            std::vector<std::string>{"B.TXT       "});
}

TEST(TapeStandInTest, VerbatimLinesAndBytes) {
  ScratchDir scratch;
  WriteFile("t.img", "VOLUME\n| Volume title: Odd\n|x 41 00 42 0D 1A 43\n");
  EXPECT_EQ(Search("t.img", 1).out,
            std::string("Volume title: Odd\r\nA\0B\r\x1a"
                        "C",
                        25));
}

// No tape: nothing is listed, so that no run takes it for the end of a
// tape; the message on a row of its own on the console.
// The command word is read ignoring the case of its letters; bytes above
// 127 are no letters of it.
TEST(TapeStandInTest, CommandWordIgnoresTheCaseOfItsLetters) {
  ScratchDir scratch;
  WriteFile("t.img", "VOLUME\nFILE A.TXT 1 03-10-93 06:00 AM\n");
  ChildResult search = Search("t.img", 1);
  ASSERT_EQ(search.status, 0);
  struct Case {
    std::string command;
    bool searches;
  } cases[] = {
      {"SEARCH", true},
      {"sEaRcH", true},
      {"S\xC9"
       "ARCH",
       false},
      {"search\xFF", false},
      {"\xD3\xC5\xC1\xD2\xC3\xC8", false},
  };
  for (const Case& c : cases) {
    ChildResult run = RunChild({"Tape", c.command, "*.*", "/p", "/s", "/v=1"},
                               ChildOptions{{"TAPE=t.img"}, "", nullptr, ""});
    if (c.searches) {
      EXPECT_EQ(run.status, 0) << c.command;
      EXPECT_EQ(run.out, search.out) << c.command;
    } else {
      EXPECT_EQ(run.status, 2) << c.command;
      EXPECT_EQ(run.out, "") << c.command;
      EXPECT_TRUE(run.err.starts_with("usage: Tape Search")) << run.err;
    }
  }
}

TEST(TapeStandInTest, NoTapeListsNothingAndExitsTwo) {
  ScratchDir scratch;
  fs::create_directories("none");
  WriteFile("none/T.FIL", "a catalogue\r\n");
  WriteFile("none/T.01", "no volume 01\r\n");
  WriteFile("none/README", "notes\n");
  fs::create_directories("two");
  WriteFile("two/OLD.1", "one\r\n");
  WriteFile("two/NEW.2", "two\r\n");
  fs::create_directories("unreadable/T.1");
  struct Case {
    std::vector<std::string> environment;
    std::string message;
  } cases[] = {
      {{}, "Tape: no tape in the drive: TAPE names no image"},
      {{"TAPE="}, "Tape: no tape in the drive: TAPE names no image"},
      {{"TAPE=gone.img"}, "Tape: cannot read the tape image gone.img: "},
      {{"TAPE=none"},
       "Tape: no tape in the drive: none holds no listing (a file named as "
       "T.1, T.2, ...)"},
      {{"TAPE=two"},
       "Tape: no tape in the drive: two holds the listings of two tapes, "
       "NEW.2 and OLD.1\r\n"},
      {{"TAPE=unreadable"},
       "Tape: cannot read the listing unreadable" + std::string(kSeparator) +
           "T.1: "},
  };
  for (const Case& c : cases) {
    std::string what = c.environment.empty() ? "unset" : c.environment[0];
    ChildResult run = RunChild({"Tape", "Search", "*.*", "/p", "/s", "/v=1"},
                               ChildOptions{c.environment, "", nullptr, ""});
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_TRUE(run.err.starts_with("\r\n" + c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << what;
  }
  // The beginning and the end of the tape are still there as they were.
  EXPECT_EQ(ReadFile("none/T.FIL"), "a catalogue\r\n");
}

// A listing that cannot be written out says so, whether of an image or of
// a captured listing.
TEST(TapeStandInTest, UnwritableListingSaysSo) {
  ScratchDir scratch;
  WriteFile("t.img", "VOLUME\nTITLE One\nFILE A 1 01-01-90 01:00 AM\n");
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
#ifdef _WIN32
  const std::string why = std::strerror(EBADF);
#else
  const std::string why = std::strerror(ENOSPC);
#endif
  for (const char* image : {"t.img", "old"}) {
    ChildOptions options{{std::string("TAPE=") + image}, "", nullptr, ""};
    options.unwritable_output = true;
    ChildResult run =
        RunChild({"Tape", "Search", "*.*", "/p", "/s", "/v=1"}, options);
    EXPECT_EQ(run.status, 1) << image;
    EXPECT_EQ(run.err, "\r\nTape: cannot write the listing: " + why + "\r\n")
        << image;
  }
  EXPECT_EQ(Left("."), (std::vector<std::string>{"old", "t.img"}));
  // The listings' index, which holds what the names do whatever became of
  // the listing.
  EXPECT_EQ(Left("old"), (std::vector<std::string>{"T.1", "Tape.index"}));
}

// A line of the image not understood cuts the listing short where it
// stands, with no mark that could pass for the end of the tape; one beyond
// the volume asked for is never read, as a drive winds only that far.
TEST(TapeStandInTest, DamagedImageCutsTheListingShort) {
  ScratchDir scratch;
  WriteFile("t.img",
            "VOLUME\nTITLE One\nFILE A 1 01-01-90 01:00 AM\n"
            "VOLUME\nTITLE Two\nFILE B 2 01-01-90 01:00 AM\nFROBNICATE\n");
  ChildResult one = Search("t.img", 1);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(ListingLines(one.out).back(), "   1 file(s)   1 bytes");

  ChildResult two = Search("t.img", 2);
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "\r\nTape: t.img:7: not understood: FROBNICATE\r\n");
  std::vector<std::string> lines = ListingLines(two.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Volume title: Two");
  EXPECT_EQ(lines[4], "B                        2  01-01-90    01:00 AM \\");
}

// A directory of the listings a drive once wrote is a tape: each listing
// as it was captured, whatever the pattern; the gaps /K leaves where the
// continuation volumes were; the end beyond the last.
TEST(TapeStandInTest, CapturedListingsAreTheTape) {
  ScratchDir scratch;
  fs::create_directories("old");
  const std::string one("Volume # 1\r\nodd \0 bytes\x1a after the end", 34);
  WriteFile("old/T.1", one);
  WriteFile("old/t.2", "two\r\n");  // a stem in any case
  WriteFile("old/T.4", "four, no line end");
  WriteFile("old/T.FIL", "not a listing");
  WriteFile("old/T.04", "not a listing either");
  WriteFile("old/T.", "nor this");
  struct Case {
    int volume;
    std::string listing;
  } cases[] = {
      {1, one},
      {2, "two\r\n"},
      {3, "Error 61: Volume is a continuation\r\n"},
      {4, "four, no line end"},
      {5, "Error 45: Volume not found.\r\n"},
      {32767, "Error 45: Volume not found.\r\n"},
  };
  for (const Case& c : cases) {
    ChildResult run = Search("old", c.volume, "*.TXT", "/p");
    EXPECT_EQ(run.status, 0) << c.volume << run.err;
    EXPECT_EQ(run.err, "") << c.volume;
    EXPECT_EQ(run.out, c.listing) << c.volume;
  }

  // Nothing is added to such a tape.
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "a");
  ChildResult backup = RunChild({"Tape", "Backup", "tree"},
                                ChildOptions{{"TAPE=old"}, "", nullptr, ""});
  EXPECT_EQ(backup.status, 2);
  EXPECT_EQ(backup.err,
            WithSystemLineEnds("Tape: TAPE names the directory old: a tape "
                               "of captured listings takes no backup\n"));
  // The six files and the listings' index.
  EXPECT_EQ(std::distance(fs::directory_iterator("old"), {}), 7);
}

#ifndef _WIN32
// (Names differing in case alone: a POSIX file system's.)
TEST(TapeStandInTest, TwoListingsOfOneVolumeAreNoTape) {
  ScratchDir scratch;
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
  WriteFile("old/t.1", "another one\r\n");
  WriteFile("old/T.2", "two\r\n");
  ChildResult run = Search("old", 1);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with(
      "\r\nTape: no tape in the drive: old holds two listings of volume 1, "))
      << run.err;
  // Another volume of the same tape is no better a tape.
  EXPECT_EQ(Search("old", 2).status, 0);
}

// A pipe named as a listing is no listing: reading it would wait for a
// writer that never comes, and the run with it.
TEST(TapeStandInTest, PipeNamedAsAListingIsNoTape) {
  ScratchDir scratch;
  fs::create_directories("old");
  WriteFile("old/OLD.1", "one\r\n");
  ASSERT_EQ(mkfifo("old/OLD.2", 0600), 0);
  ChildResult run = Search("old", 2);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "\r\nTape: cannot read the listing old/OLD.2: it is not a "
            "regular file\r\n");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("old"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OLD.1", "OLD.2", "Tape.index"}));
  EXPECT_TRUE(fs::is_fifo("old/OLD.2"));
  EXPECT_EQ(ReadFile("old/OLD.1"), "one\r\n");
  EXPECT_EQ(Search("old", 1).out, "one\r\n");
}
#endif

// A listing written into the very file that holds it (a run named as the
// listings, in their directory) is emptied before it can be read: no
// tape, so that the run stops there and goes on to empty no other.
TEST(TapeStandInTest, ListingIntoItselfIsNoTape) {
  ScratchDir scratch;
  WriteFile("T.1", "one\r\n");
  WriteFile("T.2", "two\r\n");
#ifdef _WIN32
  std::vector<std::string> shell = {"cmd", "/c",
                                    "Tape Search *.* /p /s /v=1 > T.1"};
#else
  std::vector<std::string> shell = {"sh", "-c",
                                    "Tape Search '*.*' /p /s /v=1 > T.1"};
#endif
  ChildResult run = RunChild(shell, ChildOptions{{"TAPE=."}, "", nullptr, ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "\r\nTape: the listing ." + std::string(kSeparator) +
                         "T.1 is the file this listing is written into, "
                         "emptied before it could be read: list it into a new "
                         "file (kestrix catalogues listings in their own "
                         "directory under any name)\r\n");
  EXPECT_EQ(ReadFile("T.1"), "");
  EXPECT_EQ(ReadFile("T.2"), "two\r\n");
}

// The listings a run with /K keeps, catalogued again from a directory
// under another tape name, give the same records; so do they when carried
// over as text, each CR LF become an LF.
TEST(TapeStandInTest, KeptListingsCatalogueAsTheTape) {
  const std::string sample =
      std::string(KESTRIX_SOURCE_DIR) + "/sample/SAMPLE.TAP";
  struct Case {
    std::vector<std::string> switches;
    bool carried_as_text;
  } cases[] = {{{}, false}, {{"/S", "/M", "/C"}, false}, {{}, true}};
  for (const Case& c : cases) {
    const std::vector<std::string>& switches = c.switches;
    ScratchDir scratch;
    std::vector<std::string> argv = {BinDir() + "/kestrix", "OLD", "/K"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    ChildResult old_run =
        RunChild(argv, ChildOptions{{"TAPE=" + sample}, "", nullptr, ""});
    ASSERT_EQ(old_run.status, 0) << old_run.err;
    fs::create_directories("listings");
    std::vector<std::string> kept;
    for (const auto& [name, bytes] : scratch.Files()) {
      std::string stem;
      if (tape::CapturedVolumeNumber(name, stem) == 0) continue;
      kept.push_back(name);
      std::string listing = bytes;
      for (std::size_t at;
           c.carried_as_text && (at = listing.find("\r\n")) != listing.npos;) {
        listing.erase(at, 1);
      }
      WriteFile("listings/" + name, listing);
      fs::remove(name);
    }
    // The continuation volume's listing and the end of the tape's are gone.
    EXPECT_EQ(kept,
              (std::vector<std::string>{"OLD.1", "OLD.2", "OLD.4", "OLD.5"}));

    argv = {BinDir() + "/kestrix", "NEW"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    ChildResult new_run =
        RunChild(argv, ChildOptions{{"TAPE=listings"}, "", nullptr, ""});
    ASSERT_EQ(new_run.status, 0) << new_run.err;
    std::vector<std::string> rows = ScreenRows(new_run.out);
    EXPECT_EQ(rows, ScreenRows(old_run.out));

    std::map<std::string, std::string> files = scratch.Files();
    std::vector<std::string> extensions = {".FIL"};
    if (switches.empty()) extensions.push_back(".HED");
    std::vector<std::string> left, expected_left = {"listings"};
    for (const auto& [name, bytes] : files) left.push_back(name);
    for (const std::string& extension : extensions) {
      expected_left.push_back("NEW" + extension);
      expected_left.push_back("OLD" + extension);
    }
    std::sort(expected_left.begin(), expected_left.end());
    EXPECT_EQ(left, expected_left);
    for (const std::string& extension : extensions) {
      std::string expected = files["OLD" + extension];
      ASSERT_FALSE(expected.empty()) << extension;
      // The tape's name is the first field of every record.
      for (std::size_t at = 0; at < expected.size();
           at = expected.find("\r\n", at) + 2) {
        std::size_t field = expected[at] == '"' ? at + 1 : at;
        if (expected.compare(field, 3, "OLD") == 0) {
          expected.replace(field, 3, "NEW");
        }
      }
      EXPECT_EQ(files["NEW" + extension], expected) << extension;
    }
  }
}

// Text of the image is listed in the DOS code page, one byte a character;
// verbatim lines, and a line that is no UTF-8, as they stand.
TEST(TapeStandInTest, TextIsListedInTheDosCodePage) {
  ScratchDir scratch;
  WriteFile("t.img",
            "VOLUME\nINFO Café ☺\nSERIAL Nº 1\nBY Zoë\nTITLE Crème brûlée ½\n"
            "DIR \\CAFÉ\nFILE NAÏVE.TXT 5 01-01-90 01:00 AM\n"
            "VOLUME\nTITLE \xE9t\xE9 (Latin-1)\nFILE \xC3\xA9\xE9 1 01-01-90 "
            "01:00 AM\n"
            "VOLUME\n| Volume title: Café\n");
  ChildResult one = Search("t.img", 1);
  EXPECT_EQ(one.status, 0) << one.err;
  // ☺ and Ï are not in the code page.
  std::vector<std::string> lines = ListingLines(one.out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(
      lines[0],
      "Volume # 1                  Caf\x82 _              Serial no. N\xA7 1");
  EXPECT_EQ(lines[1], "Created on 01-01-80  at  12:00 AM  by    Zo\x89");
  EXPECT_EQ(lines[2],
            "Volume title: Cr\x8Ame br\x96l\x82"
            "e \xAB");
  EXPECT_EQ(lines[4], "CAF\x90               <DIR>");
  EXPECT_EQ(lines[5],
            "NA_VE.TXT                5  01-01-90    01:00 AM \\CAF\x90");
  lines = ListingLines(Search("t.img", 2).out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "Volume title: \xE9t\xE9 (Latin-1)");
  EXPECT_EQ(lines[4].substr(0, 12), "\xC3\xA9\xE9         ");
  EXPECT_EQ(Search("t.img", 3).out, "Volume title: Café\r\n");

  // And back to UTF-8 in a catalogue for today's tools.
  ChildResult run = RunChild({BinDir() + "/kestrix", "T", "/C", "/V1"},
                             ChildOptions{{"TAPE=t.img"}, "", nullptr, ""});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("T.HED"),
            "tape,volume,info,serial,created_date,created_time,created_by,"
            "title\r\n\"T\",1,\"Café _\",\"Nº 1\",\"1980-01-01\",\"00:00\","
            "\"Zoë\",\"Crème brûlée ½\"\r\n");
  EXPECT_EQ(ReadFile("T.FIL"),
            "tape,volume,directory,name,date,time,size\r\n"
            "\"T\",1,\"\\CAFÉ\",\"NA_VE.TXT\",\"1990-01-01\",\"01:00\",5\r\n");
}

TEST(TapeStandInTest, ShortNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> short_names;
  } cases[] = {
      // 8.3 names stay as they are.
      {{"readme", "a.txt", "Makefile"}, {"README", "A.TXT", "MAKEFILE"}},
      // Others: two characters, four of the long name's hash, ~1.
      {{"Long file name.text", "Long file name.tex"},
       {"LO402F~1.TEX", "LOC4BD~1.TEX"}},
      {{"a.b.c", ".hidden", "x+y.c"}, {"AB8501~1.C", "HIB6C2~1", "X_B8F9~1.C"}},
      {{"ABC.TXT", "abc.txt"}, {"ABC.TXT", "ABF401~1.TXT"}},
      // Only names that meet in one form are numbered apart.
      {{"Report 140.text", "Report 80.text"}, {"REA71B~1.TEX", "REA71B~2.TEX"}},
      {{"Report 80.text"}, {"REA71B~1.TEX"}},
      // A real name that is such a form keeps it.
      {{"REA71B~1.TEX", "Report 80.text"}, {"REA71B~1.TEX", "REA71B~2.TEX"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tape::ShortNames(c.names), c.short_names) << c.names[0];
  }
}

TEST(TapeStandInTest, BackupOfADirectoryTree) {
  ScratchDir scratch;
  fs::create_directories("tree/Sub Dir");
  WriteFile("tree/hello.txt", "hello");
  WriteFile("tree/Sub Dir/data.bin", std::string(1500, 'd'));
  ChildResult backup = RunChild({"Tape", "Backup", "tree", "/t=My tree"},
                                ChildOptions{{"TAPE=t.img"}, "", nullptr, ""});
  ASSERT_EQ(backup.status, 0) << backup.err;
  std::vector<std::string> lines = ListingLines(Search("t.img", 1).out);
  std::vector<std::string> kinds;
  for (const std::string& line : lines) {
    LineKind kind = ClassifyLine(line);
    if (kind == LineKind::kFile) {
      FileFields file = TakeFileFields(line);
      kinds.push_back(std::string(file.file_dir) + " " +
                      std::string(file.file_name) + " " +
                      std::to_string(ReferenceSize(file.size_column)));
    } else if (kind == LineKind::kTitle) {
      kinds.push_back(line);
    }
  }
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"Volume title: My tree", "\\ HELLO.TXT 5",
                                      "\\SUE389~1 DATA.BIN 1500"}));
  EXPECT_EQ(ListingLines(Search("t.img", 2).out),
            std::vector<std::string>{"Error 45: Volume not found."});
}

// The FILE lines of a volume's listing: directory and name by size.
std::map<std::uint64_t, std::string> FilesBySize(const std::string& listing) {
  std::map<std::uint64_t, std::string> files;
  for (const std::string& line : ListingLines(listing)) {
    if (ClassifyLine(line) != LineKind::kFile) continue;
    FileFields file = TakeFileFields(line);
    files[static_cast<std::uint64_t>(ReferenceSize(file.size_column))] =
        std::string(file.file_dir) + " " + std::string(file.file_name);
  }
  return files;
}

ChildResult Backup(const std::string& image, const std::string& tree) {
  return RunChild({"Tape", "Backup", tree},
                  ChildOptions{{"TAPE=" + image}, "", nullptr, ""});
}

// Two backups of a tree compare file by file: a file removed between them
// changes no other file's name on the tape.
TEST(TapeStandInTest, ShortNamesStayWhenAFileGoes) {
  ScratchDir scratch;
  fs::create_directories("tree/Long directory name");
  WriteFile("tree/Long file name A.text", std::string(1, 'x'));
  WriteFile("tree/Long file name B.text", std::string(2, 'x'));
  WriteFile("tree/Long file name C.text", std::string(3, 'x'));
  WriteFile("tree/Report 80.text", std::string(4, 'x'));
  WriteFile("tree/Report 140.text", std::string(5, 'x'));
  WriteFile("tree/README", std::string(6, 'x'));
  WriteFile("tree/Long directory name/Another long name.c",
            std::string(7, 'x'));
  ASSERT_EQ(Backup("t.img", "tree").status, 0);
  fs::remove("tree/Long file name A.text");
  ASSERT_EQ(Backup("t.img", "tree").status, 0);

  std::map<std::uint64_t, std::string> before =
      FilesBySize(Search("t.img", 1).out);
  std::map<std::uint64_t, std::string> after =
      FilesBySize(Search("t.img", 2).out);
  EXPECT_EQ(before.size(), 7u);
  before.erase(1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after[5], "\\ REA71B~1.TEX");
  EXPECT_EQ(after[4], "\\ REA71B~2.TEX");
}

// Backups onto one image at once take turns: each adds its volume after
// the other's, none is lost.
TEST(TapeStandInTest, BackupsAtOnceAddEveryVolume) {
  ScratchDir scratch;
  for (const char* tree : {"a", "b"}) {
    fs::create_directories(tree);
    for (int i = 0; i < 300; ++i) {
      WriteFile(std::string(tree) + "/F" + std::to_string(i) + ".TXT", tree);
    }
  }
  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    ChildOptions options{{"TAPE=t.img"}, "", nullptr, ""};
    Child a({"Tape", "Backup", "a", "/t=A"}, options);
    Child b({"Tape", "Backup", "b", "/t=B"}, options);
    ChildResult a_run = a.Wait();
    ChildResult b_run = b.Wait();
    EXPECT_EQ(a_run.status, 0) << a_run.err;
    EXPECT_EQ(b_run.status, 0) << b_run.err;
    EXPECT_EQ(a_run.err + b_run.err, "");
  }
  std::map<std::string, int> titles;
  for (int volume = 1; volume <= 2 * rounds; ++volume) {
    std::vector<std::string> lines = ListingLines(Search("t.img", volume).out);
    ASSERT_EQ(lines.size(), 306u) << volume;
    ++titles[lines[2]];
  }
  EXPECT_EQ(titles, (std::map<std::string, int>{{"Volume title: A", rounds},
                                                {"Volume title: B", rounds}}));
  EXPECT_EQ(ListingLines(Search("t.img", 2 * rounds + 1).out),
            std::vector<std::string>{"Error 45: Volume not found."});
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("."))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a", "b", "t.img", "t.img.lock"}));
}

// An image that is no regular file (a pipe with no writer, a device that
// never ends), or whose line is longer than any listing line can be, is
// no tape: found without waiting, whatever the file holds.
TEST(TapeStandInTest, ImagesThatNeverEndAreNoTape) {
  ScratchDir scratch;
  WriteFile("long.img", "VOLUME\n| " + std::string(65535, 'x') + "\n");
  WriteFile("endless.img", std::string(200000, 'z'));
  struct Case {
    std::string image;
    std::string message;
  } cases[] = {
      {"long.img",
       "no tape in the drive: long.img:2: a line longer than 65536 bytes: "
       "not a tape image"},
      {"endless.img",
       "no tape in the drive: endless.img:1: a line longer than 65536 "
       "bytes: not a tape image"},
#ifndef _WIN32
      {"pipe.img",
       "cannot read the tape image pipe.img: it is not a "
       "regular file"},
      {"/dev/zero",
       "cannot read the tape image /dev/zero: it is not a "
       "regular file"},
      {"/dev/stdin",
       "cannot read the tape image /dev/stdin: it is not a "
       "regular file"},
#endif
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo("pipe.img", 0600), 0);
#endif
  for (const Case& c : cases) {
    ChildResult run = Search(c.image, 1);
    EXPECT_EQ(run.status, 2) << c.image;
    EXPECT_EQ(run.out, "") << c.image;
    EXPECT_EQ(run.err, "\r\nTape: " + c.message + "\r\n") << c.image;
  }
  // A line as long as a line may be is one.
  WriteFile("longest.img", "VOLUME\n| " + std::string(65534, 'x') + "\n");
  ChildResult run = Search("longest.img", 1);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(65534, 'x') + "\r\n");
}

// A captured listing with no carriage return was carried over as text:
// each line feed is a line end again. One with a carriage return anywhere
// is the listing as the drive wrote it, byte for byte.
TEST(TapeStandInTest, ListingCarriedOverAsTextGetsItsLineEnds) {
  const std::string late_return = "A\n" + std::string(40000, 'b') + "\r\nC\n";
  struct Case {
    std::string captured;
    std::string listed;
  } cases[] = {
      {"Volume # 1\nVolume title: T\n\n",
       "Volume # 1\r\nVolume title: T\r\n\r\n"},
      {"A\nB", "A\r\nB"},
      {"\n\x1a"
       "after\n",
       "\r\n\x1a"
       "after\r\n"},
      {"A\r\nB\n", "A\r\nB\n"},
      {"A\rB\n", "A\rB\n"},
      {late_return, late_return},
      {"no line end", "no line end"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    fs::create_directories("old");
    WriteFile("old/T.1", c.captured);
    ChildResult run = Search("old", 1);
    EXPECT_EQ(run.status, 0) << c.captured.substr(0, 20) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.listed) << c.captured.substr(0, 20);
    EXPECT_EQ(ReadFile("old/T.1"), c.captured);
  }
}

// What a backup that died left beside the image (a crash, a kill no
// handler sees) is removed by the next, which never fails on it; files of
// the user's own that only look alike stay.
TEST(TapeStandInTest, BackupRemovesWhatADeadBackupLeft) {
  ScratchDir scratch;
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  WriteFile("t.img", "VOLUME\nTITLE Old\n");
  for (const char* left : {"t.img.new-1", "t.img.new-4194304",
                           "t.img.new-notes", "t.img.new-", "t.img.new"}) {
    WriteFile(left, "left");
  }
  ChildResult backup = Backup("t.img", "tree");
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.err, "");
  EXPECT_EQ(Left("."), (std::vector<std::string>{"t.img", "t.img.lock",
                                                 "t.img.new", "t.img.new-",
                                                 "t.img.new-notes", "tree"}));
  EXPECT_EQ(ReadFile("t.img.new-notes"), "left");
  EXPECT_EQ(FilesBySize(Search("t.img", 2).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ A.TXT"}}));
}

// A listing's year has two digits, read as 1980 to 2079: a file from
// before is listed at the first moment of 1980, one from after at the
// last of 2079, never in the wrong century. (Noon UTC keeps each date the
// same in the time zones of the day.)
TEST(TapeStandInTest, BackupDatesAreThoseAListingCanHold) {
  ScratchDir scratch;
  fs::create_directories("tree");
  struct Case {
    std::string file;
    std::int64_t seconds;  // since 1970, UTC
    std::string listed;    // date, time and mark; the date alone where the
                           // time is the zone's
  } cases[] = {
      {"EPOCH.TXT", 0, "01-01-80   12:00 AM"},
      {"EARLY.TXT", 315489600, "01-01-80   12:00 AM"},
      {"MID.TXT", 489499200, "07-06-85"},
      {"LAST.TXT", 3471249600, "12-31-79"},
      {"LATE.TXT", 3471336000, "12-31-79   11:59 PM"},
      {"LATER.TXT", 3645259200, "12-31-79   11:59 PM"},
  };
  for (const Case& c : cases) {
    WriteFile("tree/" + c.file, c.file);
    fs::last_write_time(
        "tree/" + c.file,
        std::chrono::file_clock::from_sys(
            std::chrono::sys_seconds(std::chrono::seconds(c.seconds))));
  }
  ChildResult backup =
      RunChild({"Tape", "Backup", "tree"},
               ChildOptions{{"TAPE=t.img", "TZ=UTC"}, "", nullptr, ""});
  ASSERT_EQ(backup.status, 0) << backup.err;
  std::map<std::string, std::string> listed;
  for (const std::string& line : ListingLines(Search("t.img", 1).out)) {
    if (ClassifyLine(line) != LineKind::kFile) continue;
    FileFields file = TakeFileFields(line);
    listed[std::string(file.file_name)] = std::string(file.file_date) + " " +
                                          std::string(file.file_time) + " " +
                                          std::string(file.file_am_pm);
  }
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const Case& c : cases) {
    EXPECT_EQ(listed[c.file].substr(0, c.listed.size()), c.listed) << c.file;
  }
}

// A long image keeps an index of where its volumes start beside it, so
// that a whole tape is read once, not once a volume: it gives each volume
// exactly as a Search without it does, is made again when the image
// changes or holds what is not so, and is done without where it cannot be
// written.
TEST(TapeStandInTest, IndexOfALongImageListsAsTheImage) {
  ScratchDir scratch;
  WriteFile("t.img", TapeImage(70, 2));
  std::vector<std::string> listings(72);
  for (int volume = 1; volume <= 71; ++volume) {
    ChildResult run = Search("t.img", volume);
    ASSERT_EQ(run.status, 0) << volume << run.err;
    listings[volume] = run.out;
    fs::remove("t.img.index");
  }
  EXPECT_EQ(listings[71], "Error 45: Volume not found.\r\n");

  auto whole_tape = [&](const std::string& what, bool index_at_first) {
    for (int volume = 1; volume <= 71; ++volume) {
      ChildResult run = Search("t.img", volume);
      EXPECT_EQ(run.status, 0) << what << volume;
      EXPECT_EQ(run.err, "") << what << volume;
      EXPECT_EQ(run.out, listings[volume]) << what << volume;
      // Kept once volume 33's start is known.
      EXPECT_EQ(fs::exists("t.img.index"), index_at_first || volume >= 32)
          << what << volume;
    }
  };
  whole_tape("in order", false);
  EXPECT_EQ(Left("."), (std::vector<std::string>{"t.img", "t.img.index"}));
  // A first line, the image's size and time, then volumes 33 and 65.
  std::vector<std::string> index, first_words;
  std::string text = ReadFile("t.img.index");
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != text.npos;
       at = end + 1) {
    index.push_back(text.substr(at, end - at));
    first_words.push_back(index.back().substr(0, index.back().find(' ')));
  }
  ASSERT_EQ(index.size(), 4u) << text;
  EXPECT_EQ(index[0], "Tape image index 1");
  EXPECT_EQ(first_words[1], std::to_string(fs::file_size("t.img")));
  EXPECT_EQ(first_words[2], "33");
  EXPECT_EQ(first_words[3], "65");
  for (int volume : {70, 1, 40, 33, 64, 65, 66, 71}) {
    EXPECT_EQ(Search("t.img", volume).out, listings[volume]) << volume;
  }

  // An index that does not hold what the image does is not believed.
  WriteFile("t.img.index", index[0] + "\n" + index[1] + "\n33 7 1\n65 " +
                               std::to_string(fs::file_size("t.img") - 1) +
                               " 9\n");
  whole_tape("after a wrong index", true);
  EXPECT_EQ(ReadFile("t.img.index"), text);

  // Nor one of the image as it was before a backup grew it.
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  ASSERT_EQ(Backup("t.img", "tree").status, 0);
  EXPECT_EQ(FilesBySize(Search("t.img", 71).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ A.TXT"}}));
  EXPECT_EQ(Search("t.img", 72).out, "Error 45: Volume not found.\r\n");
  EXPECT_EQ(Search("t.img", 40).out, listings[40]);

  // Where the index cannot be written, each Search reads from the start.
  fs::remove("t.img.index");
  fs::create_directory("t.img.index");
  ChildResult run = Search("t.img", 66);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, listings[66]);
  EXPECT_TRUE(fs::is_empty("t.img.index"));
}

// A directory of captured listings is indexed in Tape.index, which lists
// the tape as the names do, and is read no more once a listing is added
// or removed.
TEST(TapeStandInTest, IndexOfCapturedListingsFollowsTheDirectory) {
  ScratchDir scratch;
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
  WriteFile("old/t.2", "two\r\n");
  WriteFile("old/T.3", "three\r\n");
  WriteFile("old/T.5", "five\r\n");
  WriteFile("old/T.FIL", "not a listing");
  const std::string kContinuation = "Error 61: Volume is a continuation\r\n";
  const std::string kNotFound = "Error 45: Volume not found.\r\n";
  // The volumes' listings as the directory holds them; each Search in
  // turn, the first of them making the index.
  auto whole_tape = [&](const std::string& what,
                        const std::vector<std::string>& listings) {
    for (std::size_t volume = 1; volume <= listings.size(); ++volume) {
      ChildResult run = Search("old", static_cast<int>(volume));
      EXPECT_EQ(run.status, 0) << what << volume;
      EXPECT_EQ(run.err, "") << what << volume;
      EXPECT_EQ(run.out, listings[volume - 1]) << what << volume;
    }
  };
  whole_tape("at first", {"one\r\n", "two\r\n", "three\r\n", kContinuation,
                          "five\r\n", kNotFound});
  EXPECT_EQ(Left("old"), (std::vector<std::string>{"T.1", "T.3", "T.5", "T.FIL",
                                                   "Tape.index", "t.2"}));
  EXPECT_EQ(ReadFile("old/Tape.index"),
            "Tape listings index 1\n1 1 T\n2 2 t\n3 3 T\n5 5 T\n");
  // It has the directory's time: any change to the directory gives it
  // another.
  EXPECT_EQ(fs::last_write_time("old/Tape.index"), fs::last_write_time("old"));

  // A file that is no listing, such as a run's new listing in the making,
  // changes nothing of the tape: the index only takes the new time.
  WriteFile("old/T.$$$", "");
  whole_tape("with a file that is no listing",
             {"one\r\n", "two\r\n", "three\r\n", kContinuation, "five\r\n",
              kNotFound});
  EXPECT_EQ(ReadFile("old/Tape.index"),
            "Tape listings index 1\n1 1 T\n2 2 t\n3 3 T\n5 5 T\n");
  EXPECT_EQ(fs::last_write_time("old/Tape.index"), fs::last_write_time("old"));
  fs::remove("old/T.$$$");

  WriteFile("old/T.4", "four\r\n");
  whole_tape("with a listing added", {"one\r\n", "two\r\n", "three\r\n",
                                      "four\r\n", "five\r\n", kNotFound});
  EXPECT_EQ(ReadFile("old/Tape.index"),
            "Tape listings index 1\n1 1 T\n2 2 t\n3 5 T\n");

  fs::remove("old/T.5");
  fs::remove("old/t.2");
  WriteFile("old/T.2", "two\r\n");
  whole_tape("with one removed and one written again",
             {"one\r\n", "two\r\n", "three\r\n", "four\r\n", kNotFound});
  EXPECT_EQ(ReadFile("old/Tape.index"), "Tape listings index 1\n1 4 T\n");
  EXPECT_EQ(fs::last_write_time("old/Tape.index"), fs::last_write_time("old"));

  // The index is no listing: a directory with nothing else is no tape.
  for (const char* listing : {"old/T.1", "old/T.2", "old/T.3", "old/T.4"}) {
    fs::remove(listing);
  }
  ChildResult run = Search("old", 1);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "\r\nTape: no tape in the drive: old holds no listing (a file "
            "named as T.1, T.2, ...)\r\n");
  EXPECT_EQ(Left("old"), (std::vector<std::string>{"T.FIL", "Tape.index"}));
}

// A directory that comes to hold the listings of a second tape is no tape,
// with the message that names both, whatever the index said before.
TEST(TapeStandInTest, IndexedListingsOfASecondTapeAreNoTape) {
  ScratchDir scratch;
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
  ASSERT_EQ(Search("old", 1).out, "one\r\n");
  ASSERT_TRUE(fs::exists("old/Tape.index"));
  WriteFile("old/U.1", "another\r\n");
  for (int volume : {1, 2}) {
    ChildResult run = Search("old", volume);
    EXPECT_EQ(run.status, 2) << volume;
    EXPECT_EQ(run.out, "") << volume;
    EXPECT_EQ(run.err,
              "\r\nTape: no tape in the drive: old holds the listings of two "
              "tapes, T.1 and U.1\r\n")
        << volume;
  }
}

// Where the index cannot be written, or the name is the user's, each
// Search reads the directory's names and lists the same; what holds the
// name is left as it was.
TEST(TapeStandInTest, CapturedListingsWithoutAnIndex) {
  struct Case {
    std::string what;
    bool directory;     // a directory of the index's name
    std::string bytes;  // otherwise a file of them
  } cases[] = {
      {"a directory in the way", true, ""},
      {"the user's notes", false, "my notes on T\n"},
      {"an empty file", false, ""},
      {"an index of another form", false, "Tape listings index 2\n1 1 T\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    fs::create_directories("old");
    WriteFile("old/T.1", "one\r\n");
    WriteFile("old/T.3", "three\r\n");
    if (c.directory) {
      fs::create_directory("old/Tape.index");
    } else {
      WriteFile("old/Tape.index", c.bytes);
    }
    const std::string listings[] = {
        "one\r\n", "Error 61: Volume is a continuation\r\n", "three\r\n",
        "Error 45: Volume not found.\r\n"};
    for (int volume = 1; volume <= 4; ++volume) {
      ChildResult run = Search("old", volume);
      EXPECT_EQ(run.status, 0) << c.what << volume;
      EXPECT_EQ(run.err, "") << c.what << volume;
      EXPECT_EQ(run.out, listings[volume - 1]) << c.what << volume;
    }
    EXPECT_EQ(Left("old"),
              (std::vector<std::string>{"T.1", "T.3", "Tape.index"}))
        << c.what;
    if (c.directory) {
      EXPECT_TRUE(fs::is_empty("old/Tape.index")) << c.what;
    } else {
      EXPECT_EQ(ReadFile("old/Tape.index"), c.bytes) << c.what;
    }
  }
}

// A link that leads nowhere is backed up as a file as long as the name it
// holds, on every system.
TEST(TapeStandInTest, DanglingLinkIsAFileOfItsOwnSize) {
  ScratchDir scratch;
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  std::error_code failure;
  fs::create_symlink("nowhere", "tree/dangling", failure);
  if (failure) GTEST_SKIP() << "no symbolic links here: " << failure.message();
  ChildResult backup = Backup("t.img", "tree");
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.err, "");
  EXPECT_EQ(FilesBySize(Search("t.img", 1).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ A.TXT"},
                                                  {7, "\\ DANGLING"}}));
}

#ifndef _WIN32
// (Links and permissions are POSIX's to stage.)

// A link is backed up as itself, a file as long as the name it holds:
// never the file it leads to, and a link that leads nowhere or round in a
// loop fails nothing.
TEST(TapeStandInTest, LinksAreBackedUpAsThemselves) {
  ScratchDir scratch;
  fs::create_directories("tree/sub");
  WriteFile("tree/target.txt", std::string(100, 't'));
  WriteFile("tree/sub/inner.txt", std::string(200, 'i'));
  fs::create_symlink("target.txt", "tree/good");
  fs::create_symlink("nowhere", "tree/dangling");
  fs::create_symlink("loop", "tree/loop");
  fs::create_symlink("sub", "tree/dirlink");
  ChildResult backup = Backup("t.img", "tree");
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.err, "");
  EXPECT_EQ(FilesBySize(Search("t.img", 1).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ DIRLINK"},
                                                  {4, "\\ LOOP"},
                                                  {7, "\\ DANGLING"},
                                                  {10, "\\ GOOD"},
                                                  {100, "\\ TARGET.TXT"},
                                                  {200, "\\SUB INNER.TXT"}}));
}

// Permissions do not bind root: the backup runs as nobody then.
void DropPrivileges() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
    _exit(99);
  }
}

// A read-only directory (the installed sample's) is listed without an
// index, silently.
TEST(TapeStandInTest, ReadOnlyListingsWithoutAnIndex) {
  ScratchDir scratch;
  fs::create_directory("bin");
  fs::copy_file(BinDir() + "/Tape", "bin/Tape");
  fs::create_directories("old");
  WriteFile("old/T.1", "one\r\n");
  WriteFile("old/T.2", "two\r\n");
  fs::permissions("old", fs::perms(0555));
  const std::string listings[] = {"one\r\n", "two\r\n",
                                  "Error 45: Volume not found.\r\n"};
  for (int volume = 1; volume <= 3; ++volume) {
    ChildResult run =
        RunChild({scratch.path() + "/bin/Tape", "Search", "*.*", "/p", "/s",
                  "/v=" + std::to_string(volume)},
                 ChildOptions{{"TAPE=old"}, "", DropPrivileges, ""});
    if (run.status == 99) {
      fs::permissions("old", fs::perms(0755));
      GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(run.status, 0) << volume;
    EXPECT_EQ(run.err, "") << volume;
    EXPECT_EQ(run.out, listings[volume - 1]) << volume;
  }
  fs::permissions("old", fs::perms(0755));
  EXPECT_EQ(Left("old"), (std::vector<std::string>{"T.1", "T.2"}));
}

// A backup that fails part way adds nothing: the image is byte for byte
// what it was, and nothing is left beside it.
TEST(TapeStandInTest, FailedBackupLeavesTheImageAsItWas) {
  ScratchDir scratch;
  fs::create_directory("bin");
  fs::copy_file(BinDir() + "/Tape", "bin/Tape");
  fs::create_directories("tree/a");
  fs::create_directories("tree/b locked");
  WriteFile("tree/a/one.txt", "1");
  WriteFile("tree/b locked/two.txt", "2");
  const std::string image =
      "VOLUME\nTITLE Kept\nFILE OLD.TXT 1 01-01-90 01:00 AM";
  WriteFile("t.img", image);
  fs::permissions(".", fs::perms(0777));
  fs::permissions("t.img", fs::perms(0666));
  fs::permissions("tree/b locked", fs::perms::none);
  ChildResult run =
      RunChild({scratch.path() + "/bin/Tape", "Backup", "tree"},
               ChildOptions{{"TAPE=t.img"}, "", DropPrivileges, ""});
  fs::permissions("tree/b locked", fs::perms(0755));
  if (run.status == 99) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Tape: cannot read tree/b locked: Permission denied\n");
  EXPECT_EQ(ReadFile("t.img"), image);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("."))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"bin", "t.img", "t.img.lock", "tree"}));
}

// Returns, once the backup has made its new image and opened the pipe
// named t.img for the old image's bytes, the pipe's end for writing them:
// the backup then waits for them, a point where a signal reliably finds it
// mid-backup.
int WaitForNewImage() {
  int pipe = -1;
  for (int tries = 0; tries < 2000 && pipe < 0; ++tries) {
    pipe = open("t.img", O_WRONLY | O_NONBLOCK);
    if (pipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(pipe, 0);
  if (pipe >= 0) fcntl(pipe, F_SETFL, fcntl(pipe, F_GETFL) & ~O_NONBLOCK);
  return pipe;
}

// A backup ended by an interrupt, a hang-up or termination leaves no half
// made image beside the image, and ends by that signal; so does one killed
// outright, whose new image never had a name.
TEST(TapeStandInTest, InterruptedBackupLeavesNoNewImage) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    ScratchDir scratch;
    fs::create_directories("tree");
    WriteFile("tree/a.txt", "abc");
    ASSERT_EQ(mkfifo("t.img", 0600), 0);
    Child backup({"Tape", "Backup", "tree"},
                 ChildOptions{{"TAPE=t.img"}, "", nullptr, ""});
    int pipe = WaitForNewImage();
    ASSERT_EQ(write(pipe, "VOLUME\n", 7), 7);
    kill(backup.pid(), signal_number);
    ChildResult run = backup.Wait();
    close(pipe);
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(run.status, 128 + signal_number);
    EXPECT_EQ(run.err, "") << signal_number;
    EXPECT_EQ(Left("."),
              (std::vector<std::string>{"t.img", "t.img.lock", "tree"}))
        << signal_number;
    EXPECT_TRUE(fs::is_fifo("t.img"));
  }
}

// A hang-up ignored by whoever started the backup (nohup) does not end it.
TEST(TapeStandInTest, IgnoredHangUpLetsTheBackupEnd) {
  ScratchDir scratch;
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  ASSERT_EQ(mkfifo("t.img", 0600), 0);
  Child backup(
      {"Tape", "Backup", "tree"},
      ChildOptions{{"TAPE=t.img"}, "", [] { signal(SIGHUP, SIG_IGN); }, ""});
  int pipe = WaitForNewImage();
  ASSERT_GE(pipe, 0);
  kill(backup.pid(), SIGHUP);
  const std::string old_image = "VOLUME\nTITLE Old\n";
  ASSERT_EQ(write(pipe, old_image.data(), old_image.size()),
            static_cast<ssize_t>(old_image.size()));
  close(pipe);
  ChildResult run = backup.Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Left("."),
            (std::vector<std::string>{"t.img", "t.img.lock", "tree"}));
  EXPECT_EQ(ListingLines(Search("t.img", 1).out)[2], "Volume title: Old");
  EXPECT_EQ(FilesBySize(Search("t.img", 2).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ A.TXT"}}));
}

// A writable image in a directory the backup may not write in: the message
// names the file it could not make there, not the image, and the image
// stays as it was.
TEST(TapeStandInTest, BackupNamesTheFileItCannotMake) {
  struct Case {
    bool lock_file_there;
    std::string cannot_make;  // the file, the process id after it
  } cases[] = {
      {false, "ro/t.img.lock"},
      {true, "ro/t.img.new-"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    fs::create_directory("bin");
    fs::copy_file(BinDir() + "/Tape", "bin/Tape");
    fs::create_directories("tree");
    WriteFile("tree/a.txt", "a");
    fs::create_directories("ro");
    const std::string image = "VOLUME\nTITLE Kept\n";
    WriteFile("ro/t.img", image);
    if (c.lock_file_there) WriteFile("ro/t.img.lock", "");
    fs::permissions(".", fs::perms(0777));
    fs::permissions("ro/t.img", fs::perms(0666));
    if (c.lock_file_there) fs::permissions("ro/t.img.lock", fs::perms(0666));
    fs::permissions("ro", fs::perms(0555));
    Child backup({scratch.path() + "/bin/Tape", "Backup", "tree"},
                 ChildOptions{{"TAPE=ro/t.img"}, "", DropPrivileges, ""});
    std::string file = c.cannot_make;
    if (c.lock_file_there) file += std::to_string(backup.pid());
    ChildResult run = backup.Wait();
    fs::permissions("ro", fs::perms(0755));
    if (run.status == 99) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Tape: cannot make " + file +
                           ": Permission denied (a backup writes in the tape "
                           "image's directory)\n");
    EXPECT_EQ(ReadFile("ro/t.img"), image);
    std::vector<std::string> left = {"t.img"};
    if (c.lock_file_there) left.push_back("t.img.lock");
    EXPECT_EQ(Left("ro"), left);
  }
}

// The image a link names is the one that grows, its permissions kept, and
// the link stays; an image without a last line end still gets its volume
// on lines of its own.
TEST(TapeStandInTest, BackupThroughALinkGrowsTheImageItNames) {
  ScratchDir scratch;
  fs::create_directories("tapes");
  fs::create_directories("tree");
  WriteFile("tree/a.txt", "abc");
  WriteFile("tapes/real.img", "VOLUME\nTITLE Old");
  fs::permissions("tapes/real.img", fs::perms(0640));
  fs::create_symlink("tapes/real.img", "t.img");
  ChildResult backup = Backup("t.img", "tree");
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(fs::is_symlink("t.img"));
  EXPECT_EQ(fs::status("tapes/real.img").permissions(), fs::perms(0640));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("tapes"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"real.img", "real.img.lock"}));
  EXPECT_EQ(ListingLines(Search("t.img", 1).out)[2], "Volume title: Old");
  EXPECT_EQ(FilesBySize(Search("t.img", 2).out),
            (std::map<std::uint64_t, std::string>{{3, "\\ A.TXT"}}));
}

#endif

}  // namespace
}  // namespace kestrix
