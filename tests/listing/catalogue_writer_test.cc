/*
 * Drives a CatalogueWriter with hand-built listing events and compares, byte for byte, the
 * catalogue (.FIL) and header (.HED) files it leaves behind. VolumeOne and Command supply the
 * fields of one volume and one file; the tests vary a few of them and pass them to the writer's
 * line callbacks. The layout and length tests go through WriteCatalogue, which hands back what was
 * written. The later tests open and close the outputs themselves, because the names on disk, a
 * file already there or a failure to open is what they examine.
 */
#include "listing/catalogue_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run_error_matchers.h"
#include "runtime/output_channel.h"
#include "scratch_dir.h"
#include "written_catalogue.h"

namespace kestrix {
namespace {

// The digits and the volume number are written without quotes even when a quote character is set;
// the other fields here take it. The two spaces after the date belong to the value: the plain
// layout keeps them inside the quotes.
ListingFields VolumeOne() {
  ListingFields fields;
  fields.vol_number = "1";
  fields.vol_info = "Weekly";
  fields.vol_digits = "12345678";
  fields.created_date = "03-10-93  ";
  fields.created_time = "06:00";
  fields.created_am_pm = "AM";
  fields.created_info = "CMS";
  fields.volume_title = "Accounts";
  return fields;
}

// The size is padded to a 13-character column as in a listing; records must hold just 925.
FileFields Command(std::string_view name = "COMMAND.COM") {
  FileFields file;
  file.file_name = name;
  file.size_column = "          925";
  file.file_date = "03-10-93  ";
  file.file_time = "06:00";
  file.file_am_pm = "AM";
  file.file_dir = "\\DOS";
  return file;
}

// One volume: a file line before the title, the title, then the file.
WrittenFiles Write(const CatalogueSettings& settings, std::string_view name) {
  return WriteCatalogue(settings, "TAPE1", [&](CatalogueWriter& writer) {
    ListingFields fields = VolumeOne();
    // No title has been seen yet, but the fields already hold volume number 1. Without merge this
    // record therefore equals the one after the title; with merge it has no header record to start
    // with.
    writer.OnFileLine(fields, Command(name));
    writer.OnTitleLine(fields);
    writer.OnFileLine(fields, Command(name));
  });
}

// The header record of VolumeOne with the apostrophe as quote character.
const std::string kApostropheHeader =
    "'TAPE1',1,'Weekly',12345678,'03-10-93  ','06:00','AM','CMS','Accounts'";

TEST(CatalogueWriterTest, RecordLayouts) {
  struct Case {
    const char* what;
    const char* quote;
    bool merge, split;
    const char* name;
    // The record before the title, the one after it and the header file's single record, all
    // without their CR LF. The header stays empty for the merge cases, which have no header file.
    std::string first, second, header;
  } cases[] = {
      {"apostrophe", "'", 0, 0, "COMMAND.COM",
       "'TAPE1',1,'\\DOS','COMMAND.COM','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'\\DOS','COMMAND.COM','03-10-93  ','06:00','AM',925",
       kApostropheHeader},
      {"worked example with /S", "'", 0, 1, "COMMAND.COM",
       "'TAPE1',1,'\\DOS','COMMAND','COM','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'\\DOS','COMMAND','COM','03-10-93  ','06:00','AM',925",
       kApostropheHeader},
      {"no quote with /S", "", 0, 1, "COMMAND.COM",
       "TAPE1,1,\\DOS,COMMAND,COM,03-10-93  ,06:00,AM,925",
       "TAPE1,1,\\DOS,COMMAND,COM,03-10-93  ,06:00,AM,925",
       "TAPE1,1,Weekly,12345678,03-10-93  ,06:00,AM,CMS,Accounts"},
      {"double quote", "\"", 0, 0, "COMMAND.COM",
       "\"TAPE1\",1,\"\\DOS\",\"COMMAND.COM\",\"03-10-93  "
       "\",\"06:00\",\"AM\",925",
       "\"TAPE1\",1,\"\\DOS\",\"COMMAND.COM\",\"03-10-93  "
       "\",\"06:00\",\"AM\",925",
       "\"TAPE1\",1,\"Weekly\",12345678,\"03-10-93  "
       "\",\"06:00\",\"AM\",\"CMS\","
       "\"Accounts\""},
      {"/S without a dot", "'", 0, 1, "README",
       "'TAPE1',1,'\\DOS','README','','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'\\DOS','README','','03-10-93  ','06:00','AM',925",
       kApostropheHeader},
      {"/S with two dots", "'", 0, 1, "A.B.C",
       "'TAPE1',1,'\\DOS','A','B.C','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'\\DOS','A','B.C','03-10-93  ','06:00','AM',925",
       kApostropheHeader},
      {"nothing escaped", "'", 0, 0, "O'NEIL,X",
       "'TAPE1',1,'\\DOS','O'NEIL,X','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'\\DOS','O'NEIL,X','03-10-93  ','06:00','AM',925",
       kApostropheHeader},
      // With /M a file line before the first title starts with an empty
      // header record.
      {"/M", "'", 1, 0, "COMMAND.COM",
       ",'\\DOS','COMMAND.COM','03-10-93  ','06:00','AM',925",
       "'TAPE1',1,'Weekly',12345678,'03-10-93  ','06:00','AM','CMS',"
       "'Accounts','\\DOS','COMMAND.COM','03-10-93  ','06:00','AM',925",
       ""},
      {"/M /S without quote", "", 1, 1, "COMMAND.COM",
       ",\\DOS,COMMAND,COM,03-10-93  ,06:00,AM,925",
       "TAPE1,1,Weekly,12345678,03-10-93  ,06:00,AM,CMS,Accounts,\\DOS,"
       "COMMAND,COM,03-10-93  ,06:00,AM,925",
       ""},
  };
  for (const Case& c : cases) {
    CatalogueSettings settings;
    settings.tape_arg = "TAPE1";
    settings.tape_name = "TAPE1";
    settings.quote_char = c.quote;
    settings.merge = c.merge;
    settings.split_name = c.split;
    WrittenFiles run = Write(settings, c.name);
    EXPECT_EQ(run.fil, c.first + "\r\n" + c.second + "\r\n") << c.what;
    EXPECT_EQ(run.hed_exists, !c.merge) << c.what;
    // With merge there is no file to compare, and the expected text would still be a lone CR LF,
    // so the comparison has to be skipped.
    if (!c.merge) {
      EXPECT_EQ(run.hed, c.header + "\r\n") << c.what;
    }
  }
}

// Three texts of 40 different bytes each, cut to the lengths of the
// directory, name and extension below.
const std::string kDirBytes = "\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%";
// Contains no dot, so the dot added between name and extension is the first one, which is where a
// split cuts.
const std::string kBaseBytes = "abcdefghijklmnopqrstuvwxyz0123456789&()+";
const std::string kExtBytes = "ZYXWVUTSRQPONMLKJIHGFEDCBA9876543210-_@!";

// Directory, name and extension of every length from 1 to 40, one record
// each, all in one file: each piece is copied by the way its length
// chooses, and each record starts where the one before ended.
TEST(CatalogueWriterTest, PiecesOfEveryLengthFrom1To40ByteForByte) {
  struct Case {
    const char* what;
    const char* quote;
    bool split, csv;
  } cases[] = {
      {"no quote, /S", "", 1, 0},
      {"apostrophe, /S", "'", 1, 0},
      {"apostrophe, the name whole", "'", 0, 0},
      {"/C /S", "", 1, 1},
      {"/C, the name whole", "", 0, 1},
  };
  // substr stops quietly at the end of its string, so a shorter text would repeat its last piece
  // instead of reaching 40.
  ASSERT_EQ(kDirBytes.size(), 40u);
  for (const Case& c : cases) {
    // The values go by position: the two tape names, quote character, merge, split, csv.
    CatalogueSettings settings{"T", "T", c.quote, false, c.split, c.csv};
    std::vector<std::string> names;
    // With csv a row of column names precedes the first record, and a split name needs one column
    // more.
    std::string expected =
        c.csv ? (c.split ? "tape,volume,directory,name,extension,date,time,"
                           "size\r\n"
                         : "tape,volume,directory,name,date,time,size\r\n")
              : "";
    for (std::size_t n = 1; n <= 40; ++n) {
      std::string dir = kDirBytes.substr(0, n);
      std::string base = kBaseBytes.substr(0, n);
      std::string ext = kExtBytes.substr(0, n);
      names.push_back(base + "." + ext);
      std::string q = c.csv ? "\"" : c.quote;
      // Closes one field and opens the next. For n = 2 with apostrophe and split, the pieces add
      // up to 'T',1,'\A','ab','ZY','03-10-93  ','06:00','AM',925.
      std::string join = q + "," + q;
      std::string name = c.split ? base + join + ext : base + "." + ext;
      expected += c.csv ? "\"T\",1," : q + "T" + q + ",1,";
      expected += q + dir + join + name + join;
      // The csv form turns the date round, drops its padding and has no AM column, since the mark
      // is absorbed into a 24-hour time.
      expected +=
          c.csv ? "1993-03-10\",\"06:00\",925\r\n"
                : "03-10-93  " + join + "06:00" + join + "AM" + q + ",925\r\n";
    }
    WrittenFiles written =
        WriteCatalogue(settings, "T", [&](CatalogueWriter& writer) {
          ListingFields fields = VolumeOne();
          for (std::size_t n = 1; n <= 40; ++n) {
            FileFields file = Command(names[n - 1]);
            // Cutting a view gives a piece that points into kDirBytes; substr on the string itself
            // would give a temporary that is gone after the statement.
            std::string_view dir = kDirBytes;
            file.file_dir = dir.substr(0, n);
            writer.OnFileLine(fields, file);
          }
        });
    EXPECT_EQ(written.fil, expected) << c.what;
  }
}

// A record too long for the room after the output buffer is built apart:
// it and the record after it are exact.
TEST(CatalogueWriterTest, RecordLongerThan4096BytesExactAfterItsLineEnd) {
  // 1,400 bytes come in but 4,200 go out, so this record passes 4,096 bytes only once its
  // characters are converted.
  const std::string box(1400, '\xCD');  // three bytes each in UTF-8
  std::string box_utf8;
  for (int i = 0; i < 1400; ++i) box_utf8 += "\u2550";
  struct Case {
    const char* what;
    bool csv;
    std::string dir, fil;
  } cases[] = {
      {"a directory of 5,000 characters", false, std::string(5000, 'D'),
       "T,1," + std::string(5000, 'D') +
           ",COMMAND.COM,03-10-93  ,06:00,AM,925\r\n"
           "T,1,\\DOS,COMMAND.COM,03-10-93  ,06:00,AM,925\r\n"},
      {"/C, a directory of 1,400 box characters", true, box,
       "tape,volume,directory,name,date,time,size\r\n"
       "\"T\",1,\"" +
           box_utf8 +
           "\",\"COMMAND.COM\",\"1993-03-10\",\"06:00\",925\r\n"
           "\"T\",1,\"\\DOS\",\"COMMAND.COM\",\"1993-03-10\",\"06:00\","
           "925\r\n"},
  };
  for (const Case& c : cases) {
    CatalogueSettings settings{"T", "T", "", false, false, c.csv};
    WrittenFiles written =
        WriteCatalogue(settings, "T", [&](CatalogueWriter& writer) {
          ListingFields fields = VolumeOne();
          FileFields file = Command();
          file.file_dir = c.dir;
          writer.OnFileLine(fields, file);
          // The short record shows that writing resumes at the right place after the long one.
          writer.OnFileLine(fields, Command());
        });
    EXPECT_EQ(written.fil, c.fil) << c.what;
  }
}

TEST(CatalogueWriterTest, TapeArgIsWrittenInFullAndFilesUseTapeName) {
  // Declared first, so it is destroyed last, after the writer and the channels that work on files
  // inside it.
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_arg = "LONGTAPENAME";
  settings.tape_name = "LONGTAPE";
  OutputChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  ListingFields fields = VolumeOne();
  FileFields big = Command();
  // Above 2,147,483,647, so a signed 32-bit size could not hold it; the commas must go as well.
  big.size_column = "3,000,000,000";
  writer->OnFileLine(fields, big);
  writer->CloseOutputs();
  // Comparing the whole map also rules out a file under the long name. No title line was sent, so
  // the header file is there but empty.
  EXPECT_EQ(scratch.Files(),
            (std::map<std::string, std::string>{
                {"LONGTAPE.FIL",
                 "LONGTAPENAME,1,\\DOS,COMMAND.COM,03-10-93  ,06:00,AM,"
                 "3000000000\r\n"},
                {"LONGTAPE.HED", ""}}));
}

TEST(CatalogueWriterTest, MergeLeavesAnExistingHeaderFileAlone) {
  ScratchDir scratch;
  // Stands in for the result of an earlier run without merge; opening the outputs with merge set
  // must neither truncate nor extend it.
  WriteFile("T.HED", "earlier run\r\n");
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  settings.merge = true;
  OutputChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  writer->OnTitleLine(VolumeOne());
  writer->CloseOutputs();
  EXPECT_EQ(ReadFile("T.HED"), "earlier run\r\n");
  // The title line still builds the header record in memory, where later catalogue records take it
  // from. It carries no line end, because a file's fields follow it on the same line.
  EXPECT_EQ(writer->HeaderRecord(),
            "T,1,Weekly,12345678,03-10-93  ,06:00,AM,CMS,Accounts");
}

TEST(CatalogueWriterTest, HeaderFileFailureLeavesAnEmptyCatalogue) {
  ScratchDir scratch;
  // A directory occupying the name makes opening the header file for writing fail.
  std::filesystem::create_directory("T.HED");
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  OutputChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  EXPECT_EQ(ErrorRaisedBy([&] { writer->OpenOutputs(); }), 75);
  // OpenOutputs did not finish, so the catalogue channel is closed directly before its file is
  // read.
  fil.Close();
  EXPECT_EQ(ReadFile("T.FIL"), "");
}

}  // namespace
}  // namespace kestrix
