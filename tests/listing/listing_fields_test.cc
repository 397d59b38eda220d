#include "listing/listing_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/record_pieces.h"

namespace kestrix {
namespace {

// Builds a line from pieces placed at their columns (from 1).
std::string At(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string line;
  for (const auto& [column, text] : pieces) {
    if (line.size() < static_cast<std::size_t>(column - 1)) {
      line.resize(column - 1, ' ');
    }
    line.replace(column - 1, text.size(), text);
  }
  return line;
}

// A listing file line: name, size column, date, time, mark, directory.
std::string FileLine(const std::string& name, const std::string& size,
                     const std::string& date, const std::string& time,
                     const std::string& am_pm, const std::string& dir) {
  std::string sized = std::string(13 - size.size(), ' ') + size;
  std::string line =
      At({{1, name}, {14, sized}, {29, date}, {41, time}, {47, am_pm}});
  return dir.empty() ? line : At({{1, line}, {50, dir}});
}

TEST(ListingFieldsTest, Kinds) {
  struct Case {
    std::string line;
    LineKind kind;
  } cases[] = {
      {"", LineKind::kBlank},
      {"Error 61: Volume is a continuation", LineKind::kContinuation},
      {"Tape: Error 61: Volume is a continuation!", LineKind::kContinuation},
      {"Error 45: Volume not found.", LineKind::kEndOfTape},
      {"Tape reports Error 45: Volume not found.", LineKind::kEndOfTape},
      {"Error 45: Volume not found", LineKind::kOther},
      {"error 45: volume not found.", LineKind::kOther},
      {"Error Error 45: Volume not found.", LineKind::kEndOfTape},
      {"Volume # 3", LineKind::kVolume},
      {"Volume #3", LineKind::kOther},
      {"Volume #", LineKind::kOther},  // "Volume # " less its trimmed space
      {"Created on 03-10-93", LineKind::kCreated},
      {"Created on", LineKind::kOther},
      {"Volume title: Weekly", LineKind::kTitle},
      {"Volume title:", LineKind::kOther},
      {"volume title: Weekly", LineKind::kOther},
      {FileLine("A", "1", "03-10-93", "06:00", "AM", "\\"), LineKind::kFile},
      {FileLine("A", "1", "03-10-93", "06:00", "PM", ""), LineKind::kFile},
      {FileLine("A", "1", "03-10-93", "06:00", "pm", "\\"), LineKind::kOther},
      {At({{1, "DOS"}, {20, "<DIR>"}, {47, "PM"}}), LineKind::kOther},
      {At({{1, "DOS"}, {20, "<dir>"}, {47, "PM"}}), LineKind::kFile},
      {At({{47, "A"}}), LineKind::kOther},
      // The continuation and end tests come first, whatever else the line is.
      {At({{1, "Volume # 1 Error 45: Volume not found."}}),
       LineKind::kEndOfTape},
      {FileLine("A", "1", "", "", "AM", "Error 61: Volume is a continuation"),
       LineKind::kContinuation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyLine(c.line), c.kind) << "line: [" << c.line << "]";
  }
}

TEST(ListingFieldsTest, VolumeCreatedAndTitleFields) {
  struct Case {
    const char* what;
    std::string line;
    const char *number, *info, *digits, *serial;
  } cases[] = {
      {"full Volume line",
       At({{1, "Volume # 12"},
           {29, " Weekly set "},
           {48, "Serial no."},
           {60, "1A2B-3C4D"}}),
       "12", "Weekly set", "1234", "1A2B-3C4D"},
      {"number in columns 13 to 14", At({{1, "Volume #"}, {13, "12"}}), "1", "",
       "", ""},
      {"short Volume line", "Volume # 7   Daily", "7", "", "", ""},
      {"Volume line with a long serial",
       At({{1, "Volume # 1"}, {60, "12-34-56-78-90-12-34"}}), "1", "",
       "1234567890", "12-34-56-78-90-"},
      {"info of exactly 19 characters, the serial right after it",
       At({{1, "Volume # 3"}, {29, "ABCDEFGHIJKLMNOPQRS"}, {48, "TUV"}}), "3",
       "ABCDEFGHIJKLMNOPQRS", "", ""},
      {"serial filling all 15 columns, more text after it",
       At({{1, "Volume # 4"}, {60, "1A2B-3C4D-5E6F7X"}}), "4", "", "1234567",
       "1A2B-3C4D-5E6F7"},
  };
  for (const Case& c : cases) {
    ListingFields fields;
    ASSERT_EQ(ClassifyLine(c.line), LineKind::kVolume) << c.what;
    TakeVolumeFields(c.line, fields);
    EXPECT_EQ(fields.vol_number, c.number) << c.what;
    EXPECT_EQ(fields.vol_info, c.info) << c.what;
    EXPECT_EQ(fields.vol_digits, c.digits) << c.what;
    EXPECT_EQ(fields.vol_serial, c.serial) << c.what;
  }

  ListingFields fields;
  TakeCreatedFields(At({{1, "Created on 03-10-93  at  06:00 AM  by"},
                        {42, "CMS Backup 2.0 and more"}}),
                    fields);
  EXPECT_EQ(fields.created_date, "03-10-93  ");
  EXPECT_EQ(fields.created_time, "06:00");
  EXPECT_EQ(fields.created_am_pm, "AM");
  EXPECT_EQ(fields.created_info, "CMS Backup 2");
  // The 12 columns end in a space, with more text after them.
  TakeCreatedFields(At({{1, "Created on 03-10-93  at  06:00 AM  by"},
                        {42, "CMS Backup1 and more"}}),
                    fields);
  EXPECT_EQ(fields.created_info, "CMS Backup1");
  TakeCreatedFields("Created on 3-1-93", fields);
  EXPECT_EQ(fields.created_date, "3-1-93");
  EXPECT_EQ(fields.created_time, "");
  EXPECT_EQ(fields.created_am_pm, "");
  EXPECT_EQ(fields.created_info, "");

  TakeTitle("Volume title: Weekly", fields);
  EXPECT_EQ(fields.volume_title, "Weekly");
  TakeTitle("Volume title:    spaced out", fields);
  EXPECT_EQ(fields.volume_title, "spaced out");
  // Taking one kind of line leaves the other fields alone.
  EXPECT_EQ(fields.created_date, "3-1-93");
}

// The size as the records write it, from its column.
std::string SizeText(std::string_view column) {
  std::string room(SizeRoom(column), '\0');
  char* end = PutSize(room.data(), column, room.data() + room.size());
  room.resize(static_cast<std::size_t>(end - room.data()));
  return room;
}

TEST(ListingFieldsTest, FileFields) {
  struct Case {
    const char* what;
    std::string line;
    std::string name, date, time, am_pm, dir;
    const char* size;  // as the records write it
  } cases[] = {
      {"worked example",
       FileLine("COMMAND.COM", "925", "03-10-93", "06:00", "AM", "\\DOS"),
       "COMMAND.COM", "03-10-93  ", "06:00", "AM", "\\DOS", "925"},
      {"size with separators",
       FileLine("BIG.DAT", "1,234,567", "03-10-93", "06:00", "PM", "\\"),
       "BIG.DAT", "03-10-93  ", "06:00", "PM", "\\", "1234567"},
      {"size with no digits",
       FileLine("X", "n/a", "03-10-93", "06:00", "PM", "\\"), "X", "03-10-93  ",
       "06:00", "PM", "\\", "0"},
      {"size above 32 bits kept exact",
       FileLine("HUGE", "9,999,999,999", "03-10-93", "06:00", "PM", "\\"),
       "HUGE", "03-10-93  ", "06:00", "PM", "\\", "9999999999"},
      {"thirteen digits",
       FileLine("HUGE", "1234567890123", "03-10-93", "06:00", "PM", "\\"),
       "HUGE", "03-10-93  ", "06:00", "PM", "\\", "1234567890123"},
      {"line of 49 characters",
       FileLine("A", "1", "03-10-93", "06:00", "AM", "") + "X", "A",
       "03-10-93  ", "06:00", "AM", "", "1"},
      {"line ending at its AM/PM mark",
       FileLine("A", "1", "03-10-93", "06:00", "AM", ""), "A", "03-10-93  ",
       "06:00", "AM", "", "1"},
      {"directory with trailing spaces and spaces inside",
       FileLine("A", "1", "03-10-93", "06:00", "AM", "\\MY DIR   "), "A",
       "03-10-93  ", "06:00", "AM", "\\MY DIR", "1"},
      {"size with leading zeros",
       FileLine("Z", "0,001,234", "03-10-93", "06:00", "AM", "\\"), "Z",
       "03-10-93  ", "06:00", "AM", "\\", "1234"},
      {"size of zeros only",
       FileLine("Z", "0,000", "03-10-93", "06:00", "AM", "\\"), "Z",
       "03-10-93  ", "06:00", "AM", "\\", "0"},
      {"name of 12 characters",
       FileLine("ABCDEFGH.TXT", "1", "03-10-93", "06:00", "AM", "\\"),
       "ABCDEFGH.TXT", "03-10-93  ", "06:00", "AM", "\\", "1"},
  };
  for (const Case& c : cases) {
    // As the reader gives it: without the line's trailing spaces.
    FileFields fields = TakeFileFields(TrimRight(c.line));
    EXPECT_EQ(fields.file_name, c.name) << c.what;
    EXPECT_EQ(SizeText(fields.size_column), c.size) << c.what;
    EXPECT_EQ(fields.file_date, c.date) << c.what;
    EXPECT_EQ(fields.file_time, c.time) << c.what;
    EXPECT_EQ(fields.file_am_pm, c.am_pm) << c.what;
    EXPECT_EQ(fields.file_dir, c.dir) << c.what;
  }
}

// A line's end is found wherever it lies in a block of the search, and
// nothing at or past the search's end is looked at: each buffer is exactly
// as long as the search, so that AddressSanitizer sees a read past it.
TEST(RecordPiecesTest, LineEndFoundWhereverItLiesAndNeverPastTheEnd) {
  for (std::size_t size = 0; size <= 140; ++size) {
    auto bytes = std::make_unique<char[]>(size);
    const char* end = bytes.get() + size;
    std::fill(bytes.get(), bytes.get() + size, 'x');
    EXPECT_EQ(FindByte(bytes.get(), end, '\r'), nullptr) << size;
    for (std::size_t at = 0; at < size; ++at) {
      bytes[at] = '\r';
      for (std::size_t from = 0; from <= at; ++from) {
        EXPECT_EQ(FindByte(bytes.get() + from, end, '\r'), bytes.get() + at)
            << "size " << size << ", from " << from << ", at " << at;
      }
      // Past it, or before a search that ends there, it is not seen.
      EXPECT_EQ(FindByte(bytes.get() + at + 1, end, '\r'), nullptr);
      EXPECT_EQ(FindByte(bytes.get(), bytes.get() + at, '\r'), nullptr);
      bytes[at] = 'x';
    }
  }
}

// Two texts are the same only when every byte is, wherever the one byte
// that differs lies and however long they are; each in storage exactly as
// long as it, so that AddressSanitizer sees a read past either.
TEST(RecordPiecesTest, TextsThatDifferInAnyOneByteAreNotTheSame) {
  for (std::size_t size = 0; size <= 40; ++size) {
    auto a = std::make_unique<char[]>(size);
    auto b = std::make_unique<char[]>(size);
    for (std::size_t i = 0; i < size; ++i)
      a[i] = static_cast<char>('a' + i % 26);
    std::copy(a.get(), a.get() + size, b.get());
    std::string_view x(a.get(), size), y(b.get(), size);
    EXPECT_TRUE(SameText(x, y)) << size;
    if (size > 0) {
      EXPECT_FALSE(SameText(x, y.substr(1))) << size;
      EXPECT_FALSE(SameText(x.substr(0, size - 1), y)) << size;
    }
    for (std::size_t at = 0; at < size; ++at) {
      for (char other : {'\0', '\xFF', static_cast<char>(a[at] ^ 0x20)}) {
        b[at] = other;
        EXPECT_FALSE(SameText(x, y)) << "size " << size << ", at " << at;
        EXPECT_FALSE(SameText(y, x)) << "size " << size << ", at " << at;
      }
      b[at] = a[at];
    }
  }
}

// A name is split at its first dot wherever that lies, whatever the bytes
// around it, and a second dot after the first; a File line's name the
// same, with dots after it on the line (the bytes up to its date).
TEST(RecordPiecesTest, NameSplitAtItsFirstDotWhateverItsBytes) {
  for (char filler : {'A', '/', '-', '\xAE', '\0'}) {
    for (std::size_t size = 0; size <= 20; ++size) {
      for (std::size_t dot = 0; dot <= size; ++dot) {
        std::string name(size, filler);
        if (dot < size) name[dot] = '.';
        if (dot + 3 < size) name[dot + 3] = '.';
        std::string line = name + std::string(28 - size, '.') + "03-10-93";
        std::size_t first = name.find('.');
        std::string what = "size " + std::to_string(size) + ", dot " +
                           std::to_string(dot) + ", filler " +
                           std::to_string(static_cast<unsigned char>(filler));
        std::string_view on_line(line.data(), size);
        for (SplitName split :
             {SplitAtDot(name),
              SplitFileName(on_line, std::string_view(line).substr(28))}) {
          EXPECT_EQ(split.base, std::string_view(name).substr(0, first))
              << what;
          EXPECT_EQ(split.extension,
                    first == name.npos
                        ? std::string_view()
                        : std::string_view(name).substr(first + 1))
              << what;
        }
      }
    }
  }
}

// A File line's name is split as any name is, whatever lies after it on
// the line within the sixteen bytes looked at: dots in the size column
// are not the name's.
TEST(RecordPiecesTest, FileLineNameSplitWithoutTheDotsAfterIt) {
  for (std::string name :
       {"", "A", ".", "A.", ".A", "README", "AUTOEXEC.BAT", "F0000000.DAT",
        "ABCDEFG.H", "ABCDEFGH.I", "A.B.C", "ABCDEFGHIJKL"}) {
    std::string line =
        FileLine(name, "...4,567,890", "03-10-93", "06:00", "AM", "\\DOS");
    FileFields fields = TakeFileFields(line);
    ASSERT_EQ(fields.file_name, name);
    SplitName split = SplitFileName(fields.file_name, fields.file_date);
    SplitName expected = SplitAtDot(name);
    EXPECT_EQ(split.base, expected.base) << name;
    EXPECT_EQ(split.extension, expected.extension) << name;
    EXPECT_EQ(split.base.data(), fields.file_name.data()) << name;
  }
}

// A File line's size is the column's digits from its first digit 1 to 9
// on, however the column is laid out: the sizes of every length printed
// with separators, and columns printed otherwise. Each is put into a room
// exactly as long as the size's, so that AddressSanitizer sees a write
// past it.
TEST(RecordPiecesTest, FileLineSizeIsItsColumnsDigitsWhateverTheLayout) {
  std::vector<std::string> columns = {"",
                                      "0",
                                      "0,000",
                                      "0,001,234",
                                      "n/a",
                                      "1.234.567",
                                      "1,23,4567",
                                      "12,345,6789",
                                      "1234567890123",
                                      ",123",
                                      "1,2,3",
                                      "  1 234  567",
                                      "1,234,5x7",
                                      "\xb9"
                                      "1,234",
                                      "1,234 ",
                                      "-1,234",
                                      "             ",
                                      "0000000000001",
                                      "9,999,999,999",
                                      "99,999,999,99"};
  for (std::string digits = "1"; digits.size() <= 13; digits += "0") {
    for (char last : {'0', '9'}) {
      std::string number = digits;
      number.back() = last;
      columns.push_back(number);
      // With a separator every three digits, where they fit the column.
      for (int at = static_cast<int>(number.size()) - 3; at > 0; at -= 3) {
        number.insert(static_cast<std::size_t>(at), ",");
      }
      if (number.size() <= 13) columns.push_back(number);
    }
  }
  // Every byte of each column, its leading spaces included, one below and
  // one above what it is: a check of the layout that lets a byte next to
  // the right one through fails here.
  std::vector<std::string> next_to;
  for (const std::string& column : columns) {
    std::string whole = std::string(13 - column.size(), ' ') + column;
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (int step : {-1, 1}) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] + step);
        next_to.push_back(changed);
      }
    }
  }
  columns.insert(columns.end(), next_to.begin(), next_to.end());
  // The size as PutFileSize puts it, into a room of exactly its SizeRoom.
  auto file_size = [](const std::string& column) {
    std::string line =
        FileLine("A.B", column, "03-10-93", "06:00", "AM", "\\DOS");
    FileFields fields = TakeFileFields(line);
    std::size_t room = SizeRoom(fields.size_column);
    auto out = std::make_unique<char[]>(room);
    char* end = PutFileSize(out.get(), fields.size_column, fields.file_date,
                            out.get() + room);
    return std::string(out.get(), static_cast<std::size_t>(end - out.get()));
  };
  for (const std::string& column : columns) {
    EXPECT_EQ(file_size(column),
              SizeText(std::string(13 - column.size(), ' ') + column))
        << "[" << column << "]";
  }
  EXPECT_EQ(file_size("9,999,999,999"), "9999999999");
  EXPECT_EQ(file_size("1"), "1");
  EXPECT_EQ(file_size("0,001,234"), "1234");
  EXPECT_EQ(file_size(""), "0");
}

// Where random input runs (the builds with the room checks) a piece given
// less room than it takes stops the program before it writes.
TEST(RecordPiecesDeathTest, PieceLongerThanItsRoomStopsTheProgram) {
#if defined(KESTRIX_CHECKS)
  char room[16] = {};
  EXPECT_DEATH(PutText(room, "123456789", room + 8),
               "record room check failed");
  EXPECT_DEATH(PutSize(room, "    1,234,567", room + 13),
               "record room check failed");
#else
  GTEST_SKIP() << "the room checks are built where random input runs";
#endif
}

TEST(ListingFieldsTest, DigitsOnly) {
  EXPECT_EQ(DigitsOnly("1A2B-3C4D"), "1234");
  EXPECT_EQ(DigitsOnly(" , "), "");
  EXPECT_EQ(DigitsOnly("\xb9"
                       "9"),
            "9");
}

}  // namespace
}  // namespace kestrix
