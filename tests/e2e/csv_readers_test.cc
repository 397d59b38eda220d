// The /C files read back by the tools they are written for: Python's csv
// module and sqlite3's CSV import must each find every field of every
// record as the tape's listing held it. The files of one volume, byte for
// byte, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// Two volumes whose texts hold commas, double quotes, apostrophes and code
// page 437 letters and box characters; times from both halves of the day,
// dates from both sides of the year pivot, and dates that are no day.
const char kTapeImage[] =
    "VOLUME\n"
    "INFO Weekly, \"full\"\n"
    "SERIAL 1A2B-3C4D\n"
    "CREATED 03-10-93 06:00 PM\n"
    "BY CMS 2.0\n"
    "TITLE Caf\x82, \"R\x93le\" \xC9\xCD\xBB it's\n"
    "FILE COMMAND.COM 47845 03-10-93 06:00 AM\n"
    "DIR \\A,\"B\"'S\n"
    "FILE IT'S,\"X\".DOC 0 12-31-79 12:30 PM\n"
    "DIR \\\xCD\xCD\n"
    "FILE CAF\x82.TXT 1234567 01-01-80 11:59 PM\n"
    "VOLUME\n"
    "INFO \xB3 box \xB3\n"
    "CREATED 13-45-93 12:00 AM\n"
    "TITLE \xC4\xC5\xC4 end\n"
    "FILE README 925 02-30-93 01:05 AM\n";

ChildOptions Options() {
  ChildOptions options;
  options.environment = {"TAPE=tape.img", "PYTHONIOENCODING=utf-8"};
  return options;
}

// /V and /K choose the volumes and keep the listings as they do without
// /C; the header rows come first all the same.
TEST(CsvReadersTest, OneVolumeWithItsListingKept) {
  ScratchDir scratch;
  WriteFile("tape.img", kTapeImage);
  ASSERT_EQ(Kestrix({"t", "/c", "/v2", "/k"}, Options()).status, 0);
  EXPECT_EQ(ReadFile("T.FIL"),
            "tape,volume,directory,name,date,time,size\r\n"
            "\"T\",2,\"\\\",\"README\",\"02-30-93\",\"01:05\",925\r\n");
  EXPECT_EQ(ReadFile("T.HED"),
            "tape,volume,info,serial,created_date,created_time,created_by,"
            "title\r\n"
            "\"T\",2,\"│ box │\",,\"13-45-93\",\"00:00\",\"\",\"─┼─ end\"\r\n");
  EXPECT_TRUE(fs::exists("T.2"));
}

#ifndef _WIN32
// (The tools that read the files back are run here on POSIX alone.)

// What each tool gives back below: the field names, then every record, each
// a line of fields joined by tabs.
const char kVolumes[] =
    "tape\tvolume\tinfo\tserial\tcreated_date\tcreated_time\tcreated_by\t"
    "title\n"
    "T\t1\tWeekly, \"full\"\t1A2B-3C4D\t1993-03-10\t18:00\tCMS 2.0\t"
    "Café, \"Rôle\" ╔═╗ it's\n"
    "T\t2\t│ box │\t\t13-45-93\t00:00\t\t─┼─ end\n";

const char kSplitFiles[] =
    "tape\tvolume\tdirectory\tname\textension\tdate\ttime\tsize\n"
    "T\t1\t\\\tCOMMAND\tCOM\t1993-03-10\t06:00\t47845\n"
    "T\t1\t\\A,\"B\"'S\tIT'S,\"X\"\tDOC\t2079-12-31\t12:30\t0\n"
    "T\t1\t\\══\tCAFé\tTXT\t1980-01-01\t23:59\t1234567\n"
    "T\t2\t\\\tREADME\t\t02-30-93\t01:05\t925\n";

const char kMergedFiles[] =
    "tape\tvolume\tinfo\tserial\tcreated_date\tcreated_time\tcreated_by\t"
    "title\tdirectory\tname\tdate\ttime\tsize\n"
    "T\t1\tWeekly, \"full\"\t1A2B-3C4D\t1993-03-10\t18:00\tCMS 2.0\t"
    "Café, \"Rôle\" ╔═╗ it's\t\\\tCOMMAND.COM\t1993-03-10\t06:00\t47845\n"
    "T\t1\tWeekly, \"full\"\t1A2B-3C4D\t1993-03-10\t18:00\tCMS 2.0\t"
    "Café, \"Rôle\" ╔═╗ "
    "it's\t\\A,\"B\"'S\tIT'S,\"X\".DOC\t2079-12-31\t12:30\t0\n"
    "T\t1\tWeekly, \"full\"\t1A2B-3C4D\t1993-03-10\t18:00\tCMS 2.0\t"
    "Café, \"Rôle\" ╔═╗ it's\t\\══\tCAFé.TXT\t1980-01-01\t23:59\t1234567\n"
    "T\t2\t│ box │\t\t13-45-93\t00:00\t\t─┼─ end\t\\\tREADME\t02-30-93\t"
    "01:05\t925\n";

// Reads a CSV file as UTF-8 with csv.DictReader, strictly: a record with a
// field more or less than the header row, or bytes that are not UTF-8,
// fail the script.
const char kDictReader[] = R"(
import csv, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    reader = csv.DictReader(f, strict=True)
    print("\t".join(reader.fieldnames))
    for row in reader:
        if None in row or None in row.values():
            sys.exit("fields out of step with the header row: %r" % row)
        print("\t".join(row[name] for name in reader.fieldnames))
)";

bool Have(const std::string& tool) {
  return RunChild({"sh", "-c", "command -v " + tool}).status == 0;
}

std::string ByDictReader(const std::string& file) {
  ChildResult read = RunChild({"python3", "-c", kDictReader, file}, Options());
  EXPECT_EQ(read.status, 0) << file << ": " << read.err;
  return read.out;
}

// Imported into a fresh table named after the file, then every row.
std::string BySqliteImport(const std::string& file) {
  fs::remove("catalogue.db");
  ChildResult read = RunChild(
      {"sqlite3", "catalogue.db", ".import --csv " + file + " imported",
       ".headers on", ".mode tabs", "SELECT * FROM imported ORDER BY rowid"},
      Options());
  EXPECT_EQ(read.status, 0) << file << ": " << read.err;
  EXPECT_EQ(read.err, "") << file;
  return read.out;
}

TEST(CsvReadersTest, EveryFieldReadsBackAsTheListingHeldIt) {
  // scripts/install-deps installs both; a machine it could not set up
  // skips this test.
  if (!Have("python3") || !Have("sqlite3")) {
    GTEST_SKIP() << "python3 or sqlite3 is not installed";
  }
  ScratchDir scratch;
  WriteFile("tape.img", kTapeImage);

  ASSERT_EQ(Kestrix({"t", "/c", "/s"}, Options()).status, 0);
  EXPECT_EQ(ByDictReader("T.FIL"), kSplitFiles);
  EXPECT_EQ(ByDictReader("T.HED"), kVolumes);
  EXPECT_EQ(BySqliteImport("T.FIL"), kSplitFiles);
  EXPECT_EQ(BySqliteImport("T.HED"), kVolumes);

  fs::remove("T.HED");
  ASSERT_EQ(Kestrix({"t", "/M", "/C"}, Options()).status, 0);
  EXPECT_FALSE(fs::exists("T.HED"));
  EXPECT_EQ(ByDictReader("T.FIL"), kMergedFiles);
  EXPECT_EQ(BySqliteImport("T.FIL"), kMergedFiles);
}

// One tape's /C files imported by sqlite3 alone, without the schema:
// which volume holds a file.
TEST(CsvReadersTest, SqliteFindsTheVolumeOfAFile) {
  if (!Have("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  ScratchDir scratch;
  WriteFile("tape.img", kTapeImage);
  ASSERT_EQ(Kestrix({"t", "/c"}, Options()).status, 0);
  ChildResult query =
      RunChild({"sqlite3", "t.db", ".import --csv T.FIL files",
                ".import --csv T.HED volumes",
                "SELECT volume, title, directory FROM files JOIN volumes "
                "USING (tape, volume) WHERE name = 'README'"},
               Options());
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "2|─┼─ end|\\\n");
}

#endif

}  // namespace
}  // namespace kestrix
