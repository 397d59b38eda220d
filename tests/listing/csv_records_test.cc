#include "listing/csv_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/catalogue_writer.h"
#include "runtime/cp437.h"
#include "runtime/output_channel.h"
#include "runtime/text.h"
#include "scratch_dir.h"
#include "written_catalogue.h"

namespace kestrix {
namespace {

// What `put` writes into a room of its own, the room a field of `size`
// bytes may take and no more.
template <typename Put>
std::string Field(std::size_t size, Put put) {
  std::string room(CsvRoom(size), '\0');
  char* end = put(room.data(), room.data() + room.size());
  room.resize(static_cast<std::size_t>(end - room.data()));
  return room;
}

// The lines, each ended CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Volume 1: commas, double quotes, an apostrophe, accented letters and box
// characters (code page 437), created in the afternoon.
ListingFields VolumeOne() {
  ListingFields fields;
  fields.vol_number = "1";
  fields.vol_info = "Weekly, \"full\"";
  fields.vol_digits = "1234";
  fields.vol_serial = "1A2B-3C4D";
  fields.created_date = "03-10-93  ";
  fields.created_time = "06:00";
  fields.created_am_pm = "PM";
  fields.created_info = "CMS 2.0";
  fields.volume_title = "Caf\x82, \"R\x93le\" \xC9\xCD\xBB it's";
  return fields;
}

// Volume 2: an empty title, a date that is no day, created just after
// midnight.
ListingFields VolumeTwo() {
  ListingFields fields;
  fields.vol_number = "2";
  fields.vol_info = "\xB3 box \xB3";
  fields.created_date = "13-45-93  ";
  fields.created_time = "12:00";
  fields.created_am_pm = "AM";
  return fields;
}

FileFields File(std::string_view name, std::string_view dir,
                std::string_view size, std::string_view date,
                std::string_view time, std::string_view am_pm) {
  FileFields file;
  file.file_name = name;
  file.size_column = size;
  file.file_date = date;
  file.file_time = time;
  file.file_am_pm = am_pm;
  file.file_dir = dir;
  return file;
}

// A file line before the first title, volume 1 with two files, volume 2
// with one.
WrittenFiles WriteTape(const CatalogueSettings& settings) {
  return WriteCatalogue(settings, "T1", [](CatalogueWriter& writer) {
    ListingFields fields = VolumeOne();
    writer.OnFileLine(fields, File("COMMAND.COM", "\\", "       47,845",
                                   "03-10-93  ", "06:00", "AM"));
    writer.OnTitleLine(fields);
    writer.OnFileLine(fields, File("IT'S.DOC", "\\A, \"B\"", "            0",
                                   "12-31-79  ", "12:30", "PM"));
    writer.OnFileLine(fields, File("CAF\x82.TXT", "\\\xCD\xCD", "    1,234,567",
                                   "01-01-80  ", "11:59", "PM"));
    fields = VolumeTwo();
    writer.OnTitleLine(fields);
    writer.OnFileLine(fields, File("README", "\\DOCS", "          925",
                                   "02-30-93  ", "01:05", "AM"));
  });
}

const std::string kVolumeOne =
    R"("T1",1,"Weekly, ""full""","1A2B-3C4D","1993-03-10","18:00","CMS 2.0",)"
    R"("Café, ""Rôle"" ╔═╗ it's")";
const std::string kVolumeTwo = R"("T1",2,"│ box │",,"13-45-93","00:00","","")";
// The volume fields before the first title: all empty.
const std::string kNoVolume = R"("",,"",,"","","","")";

const std::string kHeaderFile =
    Lines({"tape,volume,info,serial,created_date,created_time,created_by,"
           "title",
           kVolumeOne, kVolumeTwo});

TEST(CsvRecordsTest, RecordLayouts) {
  const std::string volume_fields =
      "tape,volume,info,serial,created_date,created_time,created_by,title,";
  struct Case {
    const char* what;
    const char* quote;
    bool merge, split;
    std::string fil;
  } cases[] = {
      {"plain", "", 0, 0,
       Lines({"tape,volume,directory,name,date,time,size",
              R"("T1",1,"\","COMMAND.COM","1993-03-10","06:00",47845)",
              R"("T1",1,"\A, ""B""","IT'S.DOC","2079-12-31","12:30",0)",
              R"("T1",1,"\══","CAFé.TXT","1980-01-01","23:59",1234567)",
              R"("T1",2,"\DOCS","README","02-30-93","01:05",925)"})},
      {"a quote character has no effect", "'", 0, 0,
       Lines({"tape,volume,directory,name,date,time,size",
              R"("T1",1,"\","COMMAND.COM","1993-03-10","06:00",47845)",
              R"("T1",1,"\A, ""B""","IT'S.DOC","2079-12-31","12:30",0)",
              R"("T1",1,"\══","CAFé.TXT","1980-01-01","23:59",1234567)",
              R"("T1",2,"\DOCS","README","02-30-93","01:05",925)"})},
      {"/S", "", 0, 1,
       Lines({"tape,volume,directory,name,extension,date,time,size",
              R"("T1",1,"\","COMMAND","COM","1993-03-10","06:00",47845)",
              R"("T1",1,"\A, ""B""","IT'S","DOC","2079-12-31","12:30",0)",
              R"("T1",1,"\══","CAFé","TXT","1980-01-01","23:59",1234567)",
              R"("T1",2,"\DOCS","README","","02-30-93","01:05",925)"})},
      {"/M", "", 1, 0,
       Lines({volume_fields + "directory,name,date,time,size",
              kNoVolume + R"(,"\","COMMAND.COM","1993-03-10","06:00",47845)",
              kVolumeOne + R"(,"\A, ""B""","IT'S.DOC","2079-12-31","12:30",0)",
              kVolumeOne + R"(,"\══","CAFé.TXT","1980-01-01","23:59",1234567)",
              kVolumeTwo + R"(,"\DOCS","README","02-30-93","01:05",925)"})},
      {"/M /S", "\"", 1, 1,
       Lines(
           {volume_fields + "directory,name,extension,date,time,size",
            kNoVolume + R"(,"\","COMMAND","COM","1993-03-10","06:00",47845)",
            kVolumeOne + R"(,"\A, ""B""","IT'S","DOC","2079-12-31","12:30",0)",
            kVolumeOne + R"(,"\══","CAFé","TXT","1980-01-01","23:59",1234567)",
            kVolumeTwo + R"(,"\DOCS","README","","02-30-93","01:05",925)"})},
  };
  for (const Case& c : cases) {
    CatalogueSettings settings{"T1", "T1", c.quote, c.merge, c.split, true};
    WrittenFiles written = WriteTape(settings);
    EXPECT_EQ(written.fil, c.fil) << c.what;
    EXPECT_EQ(written.hed_exists, !c.merge) << c.what;
    if (!c.merge) {
      EXPECT_EQ(written.hed, kHeaderFile) << c.what;
    }
  }
}

TEST(CsvRecordsTest, EmptyFilesHaveTheirHeaderRows) {
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_name = "T";
  settings.csv = true;
  OutputChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  writer->CloseOutputs();
  std::map<std::string, std::string> expected = {
      {"T.FIL", "tape,volume,directory,name,date,time,size\r\n"},
      {"T.HED",
       "tape,volume,info,serial,created_date,created_time,created_by,title"
       "\r\n"}};
  EXPECT_EQ(scratch.Files(), expected);
}

TEST(CsvRecordsTest, Dates) {
  struct Case {
    const char* date;
    const char* field;
  } cases[] = {
      {"03-10-93  ", R"("1993-03-10")"},
      {"12-31-99", R"("1999-12-31")"},  // the year pivot
      {"01-01-80", R"("1980-01-01")"},
      {"01-01-00", R"("2000-01-01")"},
      {"12-31-79", R"("2079-12-31")"},
      {"02-29-96", R"("1996-02-29")"},  // leap years
      {"02-29-00", R"("2000-02-29")"},
      {"3-7-93", R"("1993-03-07")"},
      {"  03-10-93", R"("1993-03-10")"},
      {"03-10-1993", R"("1993-03-10")"},
      // No day of the calendar, or not a listing date: as it stands.
      {"02-29-93  ", R"("02-29-93")"},
      {"04-31-93", R"("04-31-93")"},
      {"13-01-93", R"("13-01-93")"},
      {"00-10-93", R"("00-10-93")"},
      {"03-00-93", R"("03-00-93")"},
      {"03/10/93", R"("03/10/93")"},
      {"03-10-993", R"("03-10-993")"},
      {"03-10-93x", R"("03-10-93x")"},
      {"031-0-93", R"("031-0-93")"},
      {"\x82-10-93", R"("é-10-93")"},
      {"0:-10-93  ", R"("0:-10-93")"},  // the bytes either side of the digits
      {"03-1/-93  ", R"("03-1/-93")"},
      {"03-10-93 x", R"("03-10-93 x")"},
      {"02-30-96  ", R"("02-30-96")"},  // the last day of each month
      {"01-31-93  ", R"("1993-01-31")"},
      {"04-30-93  ", R"("1993-04-30")"},
      {"09-31-93  ", R"("09-31-93")"},
      {"10-31-93  ", R"("1993-10-31")"},
      {"11-31-93  ", R"("11-31-93")"},
      {"12-32-93  ", R"("12-32-93")"},
      {"19-01-93  ", R"("19-01-93")"},
      {"1:-01-93  ", R"("1:-01-93")"},
      {"\"", R"("""")"},
      {"          ", R"("")"},
  };
  for (const Case& c : cases) {
    std::string_view date = c.date;
    std::string out = Field(date.size(), [&](char* at, const char* limit) {
      return PutCsvDate(at, date, limit);
    });
    EXPECT_EQ(out, c.field) << "date: " << c.date;
  }
}

TEST(CsvRecordsTest, Times) {
  struct Case {
    const char* time;
    const char* am_pm;
    const char* field;
  } cases[] = {
      {"12:00", "AM", R"("00:00")"},
      {"12:59", "AM", R"("00:59")"},
      {"01:00", "AM", R"("01:00")"},
      {"11:59", "AM", R"("11:59")"},
      {"12:00", "PM", R"("12:00")"},
      {"12:30", "PM", R"("12:30")"},
      {"01:00", "PM", R"("13:00")"},
      {"11:59", "PM", R"("23:59")"},
      {" 6:05", "AM", R"("06:05")"},
      // Not a time on the 12-hour clock: as it stands, mark and all.
      {"13:00", "PM", R"("13:00 PM")"},
      {"00:30", "AM", R"("00:30 AM")"},
      {"10:60", "AM", R"("10:60 AM")"},
      {"6:5", "AM", R"("6:5 AM")"},
      {"06.00", "AM", R"("06.00 AM")"},
      {"06:00", "am", R"("06:00 am")"},
      {"06:00", "  ", R"("06:00")"},
      {"", "AM", R"("AM")"},
      {"", "", R"("")"},
  };
  for (const Case& c : cases) {
    std::string_view time = c.time, am_pm = c.am_pm;
    std::string out =
        Field(time.size() + 1 + am_pm.size(), [&](char* at, const char* limit) {
          return PutCsvTime(at, time, am_pm, limit);
        });
    EXPECT_EQ(out, c.field) << "time: " << c.time << " " << c.am_pm;
  }
}

// A File line's time and mark lie in one line, two bytes apart: read
// together there, they must give what they give apart, whatever the byte
// between them.
TEST(CsvRecordsTest, TimesOfAFileLine) {
  struct Case {
    const char* time_and_mark;  // the time, one byte, the mark
    const char* field;
  } cases[] = {
      {"12:00 AM", R"("00:00")"},    {"12:59 AM", R"("00:59")"},
      {"01:00 AM", R"("01:00")"},    {"09:59 AM", R"("09:59")"},
      {"10:00 AM", R"("10:00")"},    {"11:59 AM", R"("11:59")"},
      {"12:00 PM", R"("12:00")"},    {"12:30 PM", R"("12:30")"},
      {"01:00 PM", R"("13:00")"},    {"11:59 PM", R"("23:59")"},
      {"06:00xAM", R"("06:00")"},    {" 6:05 AM", R"("06:05")"},
      {"00:30 AM", R"("00:30 AM")"}, {"13:00 PM", R"("13:00 PM")"},
      {"19:00 PM", R"("19:00 PM")"}, {"20:00 AM", R"("20:00 AM")"},
      {"0A:00 AM", R"("0A:00 AM")"}, {"10:60 AM", R"("10:60 AM")"},
      {"10:5: AM", R"("10:5: AM")"}, {"10-50 AM", R"("10-50 AM")"},
      {"10:50 QM", R"("10:50 QM")"}, {"10:50 @M", R"("10:50 @M")"},
      {"10:50 AN", R"("10:50 AN")"}, {"10:50 am", R"("10:50 am")"},
  };
  for (const Case& c : cases) {
    std::string_view line = c.time_and_mark;
    std::string_view time = line.substr(0, 5), am_pm = line.substr(6, 2);
    std::string apart_time(time), apart_mark(am_pm);
    for (auto [t, m] :
         {std::pair{time, am_pm}, std::pair{std::string_view(apart_time),
                                            std::string_view(apart_mark)}}) {
      std::string out =
          Field(t.size() + 1 + m.size(), [&](char* at, const char* limit) {
            return PutCsvTime(at, t, m, limit);
          });
      EXPECT_EQ(out, c.field) << "time: " << c.time_and_mark;
    }
  }
}

// Every month and day number of two digits from 00 to 39, in years either
// side of the century's pivot, and every hour from 00 to 19 at the minutes
// either side of each ten, before and after noon, as a File line has them:
// each written as the general way writes it, so that a month, a day or an
// hour misread by the way nearly every listing's date and time go is seen.
TEST(CsvRecordsTest, ListingDatesAndTimesAsTheGeneralWayHasThem) {
  auto two = [](int n) {
    return std::string{static_cast<char>('0' + n / 10),
                       static_cast<char>('0' + n % 10)};
  };
  for (int year : {0, 79, 80, 93}) {
    for (int month = 0; month < 40; ++month) {
      for (int day = 0; day < 40; ++day) {
        std::string date = two(month) + "-" + two(day) + "-" + two(year) + "  ";
        auto put = [&](auto way) {
          return Field(date.size(), [&](char* at, const char* limit) {
            return way(at, date, limit);
          });
        };
        ASSERT_EQ(put(PutCsvDate), put(csv_detail::PutAnyDate)) << date;
      }
    }
  }
  for (const char* mark : {"AM", "PM"}) {
    for (int hour = 0; hour < 20; ++hour) {
      for (int minute : {0, 9, 10, 19, 50, 59, 60}) {
        std::string line = two(hour) + ":" + two(minute) + " " + mark;
        std::string_view time = std::string_view(line).substr(0, 5);
        std::string_view am_pm = std::string_view(line).substr(6, 2);
        auto put = [&](auto way) {
          return Field(line.size(), [&](char* at, const char* limit) {
            return way(at, time, am_pm, limit);
          });
        };
        ASSERT_EQ(put(PutCsvTime), put(csv_detail::PutAnyTime)) << line;
      }
    }
  }
}

TEST(CsvRecordsTest, TextAndNumbers) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"", R"("")"},
      {"A\"B\"", R"("A""B""")"},
      {"  lead  ", R"("  lead")"},
      {"a,b\r\nc", R"("a,b♪◙c")"},  // control codes as the screen shows them
      {"\x01\x1A\x7F", R"("☺→⌂")"},
      {"\xC9\xCD\xBB\xB3\xC8\xCD\xBC", R"("╔═╗│╚═╝")"},
      {"\x80\x81\x82\x9A\xE1", R"("ÇüéÜß")"},
      {"\xFF", "\"\u00a0\""},
      // Eight bytes or more, where plain ASCII is copied as it stands:
      // every byte that is not plain is found, wherever it stands.
      {"12345678", R"("12345678")"},
      {"\\DATA\\SET0001", R"("\DATA\SET0001")"},
      {"0123456789abcdef", R"("0123456789abcdef")"},
      {"0123456789abcdefg   ", R"("0123456789abcdefg")"},
      {"\"1234567", R"("""1234567")"},
      {"1234567\"", R"("1234567""")"},
      {"12345678\"abcdefgh", R"("12345678""abcdefgh")"},
      {"1234\x1F"
       "5678",
       R"("1234▼5678")"},
      {"1234\x7F"
       "5678",
       R"("1234⌂5678")"},
      {"~#$%&'()*+,-./:;<=>?@[\\]^_`{|}",
       R"("~#$%&'()*+,-./:;<=>?@[\]^_`{|}")"},
      {"~ #12345", R"("~ #12345")"},
      {"12345678!", R"("12345678!")"},
      {"MY DIR\\SUB", R"("MY DIR\SUB")"},
      {"CAF\x82.TXT", R"("CAFé.TXT")"},
      {"123456789\xCD", R"("123456789═")"},
      {"1234567\t\x01", R"("1234567○☺")"},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    std::string out = Field(text.size(), [&](char* at, const char* limit) {
      return PutCsvText(at, text, limit);
    });
    EXPECT_EQ(out, c.field) << "text: " << c.text;
  }
  struct NumberCase {
    const char* digits;
    const char* field;
  } numbers[] = {{"12", "12"}, {"", ""}, {"1A", R"("1A")"}};
  for (const NumberCase& c : numbers) {
    std::string_view digits = c.digits;
    std::string out = Field(digits.size(), [&](char* at, const char* limit) {
      return PutCsvNumber(at, digits, limit);
    });
    EXPECT_EQ(out, c.field) << "number: " << c.digits;
  }
}

// Dates and times that a faster way of reading them once got wrong, each
// named after the fault.
TEST(CsvRecordsTest, DatesAndTimesOnceMisread) {
  struct Case {
    const char* fault;
    const char* date;   // or the time, with its mark
    const char* am_pm;  // null for a date
    const char* field;
  } cases[] = {
      {"1900 taken for a leap year", "02-29-1900", nullptr, R"("02-29-1900")"},
      {"2100 taken for a leap year", "02-29-2100", nullptr, R"("02-29-2100")"},
      {"2000 not taken for a leap year", "02-29-2000", nullptr,
       R"("2000-02-29")"},
      {"a month with a leading space not read", " 1-05-80", nullptr,
       R"("1980-01-05")"},
      {"a day of three digits read as two", "01-011-90", nullptr,
       R"("01-011-90")"},
      {"a month of three digits read as two", "001-01-90", nullptr,
       R"("001-01-90")"},
      {"an hour with a leading space not read", " 9:59", "AM", R"("09:59")"},
  };
  for (const Case& c : cases) {
    std::string_view text = c.date;
    std::string out;
    if (c.am_pm == nullptr) {
      out = Field(text.size(), [&](char* at, const char* limit) {
        return PutCsvDate(at, text, limit);
      });
    } else {
      std::string_view am_pm = c.am_pm;
      out = Field(text.size() + 1 + am_pm.size(),
                  [&](char* at, const char* limit) {
                    return PutCsvTime(at, text, am_pm, limit);
                  });
    }
    EXPECT_EQ(out, c.field) << c.fault;
  }
}

// The volume's info is text whatever it holds: a reader must not take an
// info of digits for a number, nor an empty one for no value.
TEST(CsvRecordsTest, AllDigitAndEmptyInfoAreQuoted) {
  CatalogueSettings settings{"T1", "T1", "", false, false, true};
  WrittenFiles written =
      WriteCatalogue(settings, "T1", [](CatalogueWriter& writer) {
        ListingFields fields = VolumeTwo();
        fields.vol_info = "1994";
        writer.OnTitleLine(fields);
        fields.vol_info = "";
        writer.OnTitleLine(fields);
      });
  EXPECT_EQ(written.hed,
            Lines({"tape,volume,info,serial,created_date,created_time,"
                   "created_by,title",
                   R"("T1",2,"1994",,"13-45-93","00:00","","")",
                   R"("T1",2,"",,"13-45-93","00:00","","")"}));
}

// Each record has the directory of its own File line, however little it
// differs from the line before's, and the volume fields of its own volume
// where the directory stays the same across a Volume or Title line.
TEST(CsvRecordsTest, RecordNeverKeepsTheDirectoryOrVolumeOfTheLineBefore) {
  const std::string deep = "\\DATA\\SET0001\\DEEPER\\LONG";  // 25 bytes
  const std::string forty(40, 'D');
  std::string deep_middle = deep;
  deep_middle[8] = 'X';
  std::string forty_late = forty;
  forty_late[35] = 'E';
  // Each File line's directory, and the field its record must have.
  struct Step {
    enum { kFile, kVolume, kTitle } what;
    std::string dir;
    std::string field;
  };
  const std::string quoted = R"("\A, ""B""")";
  const std::vector<Step> steps = {
      {Step::kTitle, "", ""},
      {Step::kFile, "\\DATA\\SET0000", R"("\DATA\SET0000")"},
      {Step::kFile, "\\DATA\\SET0000", R"("\DATA\SET0000")"},
      {Step::kFile, "\\DATA\\SET0001", R"("\DATA\SET0001")"},
      {Step::kFile, "\\DATA\\SET000", R"("\DATA\SET000")"},
      {Step::kFile, "\\DATA\\SET0000", R"("\DATA\SET0000")"},
      {Step::kFile, deep, "\"" + deep + "\""},
      {Step::kFile, deep, "\"" + deep + "\""},
      {Step::kFile, deep_middle, "\"" + deep_middle + "\""},
      {Step::kFile, forty, "\"" + forty + "\""},
      {Step::kFile, forty_late, "\"" + forty_late + "\""},
      {Step::kFile, "\\", R"("\")"},
      {Step::kFile, "\\", R"("\")"},
      {Step::kFile, "", R"("")"},
      {Step::kFile, "\\A, \"B\"", quoted},
      {Step::kFile, "\\A, \"B\"", quoted},
      // The next record is volume 2's, in the same directory.
      {Step::kVolume, "", ""},
      {Step::kFile, "\\A, \"B\"", quoted},
      // The next record is volume 2's, with /M its new header record.
      {Step::kTitle, "", ""},
      {Step::kFile, "\\A, \"B\"", quoted},
  };
  const std::string file = R"("A.TXT","1993-03-10","18:00",925)";
  for (bool merge : {false, true}) {
    CatalogueSettings settings{"T1", "T1", "", merge, false, true};
    WrittenFiles written =
        WriteCatalogue(settings, "T1", [&](CatalogueWriter& writer) {
          ListingFields fields = VolumeOne();
          bool titled = false;
          for (const Step& step : steps) {
            switch (step.what) {
              case Step::kFile:
                writer.OnFileLine(fields,
                                  File("A.TXT", step.dir, "          925",
                                       "03-10-93  ", "06:00", "PM"));
                break;
              case Step::kVolume:
                fields.vol_number = "2";
                writer.OnVolumeLine();
                break;
              case Step::kTitle:
                if (titled) fields = VolumeTwo();
                titled = true;
                writer.OnTitleLine(fields);
                break;
            }
          }
        });
    // The volume's fields of each record: without /M the tape and the
    // volume number, with /M the header record of the last Title line.
    std::string volume = merge ? kVolumeOne : R"("T1",1)";
    std::string expected =
        merge ? "tape,volume,info,serial,created_date,created_time,"
                "created_by,title,directory,name,date,time,size\r\n"
              : "tape,volume,directory,name,date,time,size\r\n";
    bool titled = false;
    for (const Step& step : steps) {
      switch (step.what) {
        case Step::kFile:
          expected += volume + "," + step.field + "," + file + "\r\n";
          break;
        case Step::kVolume:
          if (!merge) volume = R"("T1",2)";
          break;
        case Step::kTitle:
          if (titled) volume = merge ? kVolumeTwo : R"("T1",2)";
          titled = true;
          break;
      }
    }
    EXPECT_EQ(written.fil, expected) << (merge ? "/M" : "without /M");
  }
}

// A File line's name, and every piece of it, is written byte for byte as
// its glyphs, whatever byte stands anywhere in the name and whatever the
// bytes after the piece on the line: a line as long as its date's end, a
// room as long as the piece may take, each of its own, so that
// AddressSanitizer sees a read or write past either.
TEST(CsvRecordsTest, EveryByteAnywhereInAFileLineNameIsItsGlyph) {
  constexpr std::size_t kDateAt = 28, kLineSize = 38;
  // The name's column, then bytes that are not plain where the size
  // column begins, the size and the date.
  const std::string line_bytes =
      std::string("ABCDEFGHIJKL\"\x80\x7F") + "        1,234" + "03-10-93  ";
  ASSERT_EQ(line_bytes.size(), kLineSize);
  for (std::size_t size = 0; size <= 12; ++size) {
    for (std::size_t from = 0; from <= size; ++from) {
      for (std::size_t piece = 0; from + piece <= size; ++piece) {
        for (std::size_t at = 0; at <= size; ++at) {
          for (char code :
               {'\0', ' ', '!', '"', '#', '~', '\x7F', '\x80', '\xFF', 'A'}) {
            auto line = std::make_unique<char[]>(kLineSize);
            std::copy(line_bytes.begin(), line_bytes.end(), line.get());
            // The name's column holds spaces after the name; `at` == size
            // leaves every byte of the name as it is.
            std::fill(line.get() + size, line.get() + 12, ' ');
            if (at < size) line[at] = code;
            std::string_view name(line.get(), size);
            std::string_view date(line.get() + kDateAt, 10);
            std::string_view text = name.substr(from, piece);
            std::string expected = "\"";
            for (char c : text) {
              expected +=
                  c == '"' ? "\"\"" : Cp437Glyph(static_cast<unsigned char>(c));
            }
            expected += "\"";
            std::size_t room = std::max(CsvRoom(piece), kCsvNameRoom);
            auto out = std::make_unique<char[]>(room);
            char* end =
                PutCsvNameText(out.get(), text, name, date, out.get() + room);
            ASSERT_EQ(std::string(out.get(), end), expected)
                << "size " << size << ", piece " << from << "+" << piece
                << ", code " << static_cast<int>(code) << " at " << at;
          }
        }
      }
    }
  }
}

// Plain text of eight bytes or more is copied as it stands: any byte of
// any code, wherever it stands, is still written as its glyph.
TEST(CsvRecordsTest, EveryByteAnywhereInALongTextIsItsGlyph) {
  for (std::size_t size : {8, 9, 12, 16, 17}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (int code = 0; code < 256; ++code) {
        std::string text = std::string("ABCDEFGHIJKLMNOPQ").substr(0, size);
        text[at] = static_cast<char>(code);
        std::string expected = "\"";
        for (char c : TrimRight(text)) {
          expected +=
              c == '"' ? "\"\"" : Cp437Glyph(static_cast<unsigned char>(c));
        }
        expected += "\"";
        std::string out = Field(size, [&](char* out_at, const char* limit) {
          return PutCsvText(out_at, text, limit);
        });
        ASSERT_EQ(out, expected)
            << "code " << code << " at " << at << " of " << size;
      }
    }
  }
}

}  // namespace
}  // namespace kestrix
