// A tape name with directories: they are found whatever their case on
// disk, and the run's files are made in them with upper-case names.
#include <gtest/gtest.h>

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

const char kImage[] =
    "VOLUME\nINFO Set\nSERIAL 1-2\nCREATED 03-10-93 06:00 AM\nBY CMS\n"
    "TITLE Mine\nFILE A.TXT 10 03-10-93 06:00 AM\n";

// The tape image by its whole path.
ChildOptions WholeTapePath() {
  ChildOptions options;
  options.environment.push_back("TAPE=" + fs::absolute("tape.img").string());
  return options;
}

TEST(LowerCaseDirectoryTest, DirectoriesOfTheTapeNameAreFoundIgnoringCase) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  fs::create_directories("a/B");
  ChildResult run = Kestrix({"a\\b\\tape", "/k"}, WholeTapePath());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], " Working on Volume 1    Mine");
  EXPECT_EQ(rows[7], " Working on Volume 2    End of Tape...");
  Files files = FilesIn("a/B");
  // The listing, kept by /K.
  ASSERT_EQ(files.count("TAPE.1"), 1u);
  EXPECT_NE(files["TAPE.1"].find("Mine"), std::string::npos);
  files.erase("TAPE.1");
  EXPECT_EQ(
      files,
      (Files{{"TAPE.FIL", "A\\B\\TAPE,1,\\,A.TXT,03-10-93  ,06:00,AM,10\r\n"},
             {"TAPE.HED",
              "A\\B\\TAPE,1,Set,12,03-10-93  ,06:00,AM,CMS,Mine\r\n"}}));
  EXPECT_EQ(FilesIn("."), (Files{{"tape.img", kImage}, {"a", "<dir>"}}));
  EXPECT_EQ(FilesIn("a"), (Files{{"B", "<dir>"}}));
}

#ifndef _WIN32
// (Names that differ only in case are POSIX's to stage.)

TEST(LowerCaseDirectoryTest, TwoDirectoriesMatchingIgnoringCaseIsPathNotFound) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  fs::create_directory("out");
  fs::create_directory("Out");
  ChildResult run = Kestrix({"out\\mine"}, WholeTapePath());
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], std::string(19, ' ') + " Illegal Output Filename!");
  EXPECT_EQ(run.err, "kestrix: OUT: error 76 (Path not found) at line 100\n");
  EXPECT_EQ(FilesIn("."),
            (Files{{"tape.img", kImage}, {"out", "<dir>"}, {"Out", "<dir>"}}));
  EXPECT_EQ(FilesIn("out"), Files{});
  EXPECT_EQ(FilesIn("Out"), Files{});
}

#endif

}  // namespace
}  // namespace kestrix
