// The stand-in Tape program: its listing must be what the catalogue
// program reads, column for column.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "listing/listing_fields.h"
#include "scratch_dir.h"
#include "tape_backup.h"
#include "tape_listing.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ListingLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != bytes.npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
  return lines;
}

ChildResult Search(const std::string& image, int volume,
                   const std::string& pattern = "*.*",
                   const std::string& subdirectories = "/s") {
  return RunChild({"Tape", "Search", pattern, "/p", subdirectories,
                   "/v=" + std::to_string(volume)},
                  ChildOptions{{"TAPE=" + image}, "", nullptr, ""});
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
  EXPECT_EQ(fields.VolNumber, "1");
  EXPECT_EQ(fields.VolInfo, "Weekly set");
  EXPECT_EQ(fields.VolDigits, "1234");
  EXPECT_EQ(fields.CreatedDate, "03-10-93  ");
  EXPECT_EQ(fields.CreatedTime, "06:00");
  EXPECT_EQ(fields.CreatedAmPm, "PM");
  EXPECT_EQ(fields.CreatedInfo, "CMS 2.0");
  EXPECT_EQ(fields.VolumeTitle, "Accounts");

  EXPECT_EQ(lines[4], "COMMAND.COM         47,845  03-10-93    06:00 AM \\");
  EXPECT_EQ(lines[5], "UTIL               <DIR>    03-11-93    07:15 PM \\DOS");
  FileFields big = TakeFileFields(lines[6]);
  EXPECT_EQ(big.FileName, "BIG.DAT");
  EXPECT_EQ(FileSize(big.SizeColumn), 1234567890123);
  EXPECT_EQ(big.FileDate, "12-31-99  ");
  EXPECT_EQ(big.FileTime, "11:59");
  EXPECT_EQ(big.FileAmPm, "PM");
  EXPECT_EQ(big.FileDir, "\\DOS\\UTIL");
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

TEST(TapeStandInTest, MissingOrBadImageSaysVolumeNotFound) {
  ScratchDir scratch;
  WriteFile("bad.img", "VOLUME\nFROBNICATE\n");
  struct Case {
    std::string image;
    std::string message;
  } cases[] = {
      {"gone.img", "Tape: cannot read the tape image gone.img"},
      {"bad.img", "Tape: bad.img:2: not understood: FROBNICATE"},
  };
  for (const Case& c : cases) {
    ChildResult run = Search(c.image, 1);
    EXPECT_EQ(run.status, 1) << c.image;
    EXPECT_EQ(run.out, "Error 45: Volume not found.\r\n") << c.image;
    // On a row of its own on the console, whatever was there before.
    EXPECT_TRUE(run.err.starts_with("\r\n" + c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << c.image;
  }
  ChildResult no_tape = RunChild({"Tape", "Search", "*.*", "/v=1"});
  EXPECT_EQ(no_tape.out, "Error 45: Volume not found.\r\n");
  EXPECT_EQ(no_tape.status, 1);
}

TEST(TapeStandInTest, ShortNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> short_names;
  } cases[] = {
      {{"readme", "a.txt", "Makefile"}, {"README", "A.TXT", "MAKEFILE"}},
      {{"Long file name.text", "Long file name.tex"},
       {"LONGFI~1.TEX", "LONGFI~2.TEX"}},
      {{"a.b.c", ".hidden", "x+y.c"}, {"AB~1.C", "HIDDEN~1", "X_Y~1.C"}},
      {{"ABC.TXT", "abc.txt"}, {"ABC.TXT", "ABC~1.TXT"}},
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
      kinds.push_back(std::string(file.FileDir) + " " +
                      std::string(file.FileName) + " " +
                      std::to_string(FileSize(file.SizeColumn)));
    } else if (kind == LineKind::kTitle) {
      kinds.push_back(line);
    }
  }
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"Volume title: My tree", "\\ HELLO.TXT 5",
                                      "\\SUBDIR~1 DATA.BIN 1500"}));
  EXPECT_EQ(ListingLines(Search("t.img", 2).out),
            std::vector<std::string>{"Error 45: Volume not found."});
}

}  // namespace
}  // namespace kestrix
