#include "listing/catalogue_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "run_error_matchers.h"
#include "runtime/file_channel.h"
#include "scratch_dir.h"
#include "written_catalogue.h"

namespace kestrix {
namespace {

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
    if (!c.merge) {
      EXPECT_EQ(run.hed, c.header + "\r\n") << c.what;
    }
  }
}

TEST(CatalogueWriterTest, TapeArgIsWrittenInFullAndFilesUseTapeName) {
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_arg = "LONGTAPENAME";
  settings.tape_name = "LONGTAPE";
  FileChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  ListingFields fields = VolumeOne();
  FileFields big = Command();
  big.size_column = "3,000,000,000";
  writer->OnFileLine(fields, big);
  writer->CloseOutputs();
  EXPECT_EQ(scratch.Files(),
            (std::map<std::string, std::string>{
                {"LONGTAPE.FIL",
                 "LONGTAPENAME,1,\\DOS,COMMAND.COM,03-10-93  ,06:00,AM,"
                 "3000000000\r\n"},
                {"LONGTAPE.HED", ""}}));
}

TEST(CatalogueWriterTest, MergeLeavesAnExistingHeaderFileAlone) {
  ScratchDir scratch;
  WriteFile("T.HED", "earlier run\r\n");
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  settings.merge = true;
  FileChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  writer->OnTitleLine(VolumeOne());
  writer->CloseOutputs();
  EXPECT_EQ(ReadFile("T.HED"), "earlier run\r\n");
  EXPECT_EQ(writer->HeaderRecord(),
            "T,1,Weekly,12345678,03-10-93  ,06:00,AM,CMS,Accounts");
}

TEST(CatalogueWriterTest, HeaderFileFailureLeavesAnEmptyCatalogue) {
  ScratchDir scratch;
  std::filesystem::create_directory("T.HED");
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  FileChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  EXPECT_EQ(ErrorRaisedBy([&] { writer->OpenOutputs(); }), 75);
  fil.Close();
  EXPECT_EQ(ReadFile("T.FIL"), "");
}

}  // namespace
}  // namespace kestrix
