#include "listing/listing_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "listing/catalogue_writer.h"
#include "run_error_matchers.h"
#include "runtime/input_channel.h"
#include "runtime/interrupt.h"
#include "runtime/output_channel.h"
#include "scratch_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace kestrix {
namespace {

// A File line of the listing: the name in columns 1 to 12, the size
// right-aligned in 14 to 26, date, time and mark at 29, 41 and 47, the
// directory from 50.
std::string File(const std::string& name, const std::string& size,
                 const std::string& dir = "\\") {
  std::string line = name + std::string(13 - name.size(), ' ') +
                     std::string(13 - size.size(), ' ') + size +
                     "  03-10-93    06:00 AM " + dir;
  return line + "\r\n";
}

std::string Volume(int n) {
  std::string line = "Volume # " + std::to_string(n);
  return line + std::string(28 - line.size(), ' ') + "Weekly\r\n";
}

std::string Title(const std::string& title) {
  return "Volume title: " + title + "\r\n";
}

// Records what the reader reports, in order.
struct Reports : ListingObserver {
  void TitleSeen(std::string_view title, bool after_volume_line) override {
    said += "title " + std::string(title) +
            (after_volume_line ? " after volume" : "") + ";";
  }
  void Continuation() override { said += "continuation;"; }
  void EndOfTape() override { said += "end of tape;"; }
  std::string said;
};

struct Read {
  ListingEnd end;
  std::string reports, fil, hed;
  bool interrupted = false;
};

// The listings read one after another by one reader, as the volumes of a
// run are, without a quote character; an interrupt ends the reading, and
// the files hold what was written before it. `watcher` is told of every
// fill of the listing's buffer.
Read ReadListings(const std::vector<std::string>& listings, bool merge = false,
                  bool csv = false, FillWatcher* watcher = nullptr) {
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  settings.merge = merge;
  settings.csv = csv;
  InputChannel listing;
  listing.WatchFills(watcher);
  OutputChannel catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  writer->OpenOutputs();
  ListingEnd end = ListingEnd::kListingEnded;
  bool interrupted = false;
  try {
    for (const std::string& bytes : listings) {
      WriteFile("T.1", bytes);
      listing.Open("T.1");
      end = reader.Read(listing, reports);
      listing.Close();
      if (end == ListingEnd::kEndOfTape) break;
    }
  } catch (const Interrupted&) {
    interrupted = true;
    listing.Close();
  }
  writer->CloseOutputs();
  return {end, reports.said, ReadFile("T.FIL"), !merge ? ReadFile("T.HED") : "",
          interrupted};
}

std::string Record(int volume, const std::string& name,
                   const std::string& size) {
  return "T," + std::to_string(volume) + ",\\," + name +
         ",03-10-93  ,06:00,AM," + size + "\r\n";
}

// A Volume line and File lines F0, F1, ... up to within 200 bytes of the
// end of the first input buffer, and their records.
struct NearlyFullBuffer {
  std::string listing, records;
};
NearlyFullBuffer FileLinesNearlyFillingABuffer() {
  NearlyFullBuffer filled{Volume(1), ""};
  for (int i = 0; filled.listing.size() < kInputBufferSize - 200; ++i) {
    std::string name = "F" + std::to_string(i);
    filled.listing += File(name, std::to_string(i));
    filled.records += Record(1, name, std::to_string(i));
  }
  return filled;
}

const std::string kHeader1 = "T,1,Weekly,,,,,,Accounts\r\n";

TEST(ListingReaderTest, ListingsBecomeRecordsAndReports) {
  struct Case {
    const char* what;
    std::vector<std::string> listings;
    ListingEnd end;
    std::string reports, fil, hed;
  } cases[] = {
      {"a volume",
       {Volume(1) + Title("Accounts") + "\r\n" + File("A.DAT", "1,234")},
       ListingEnd::kListingEnded,
       "title Accounts after volume;",
       Record(1, "A.DAT", "1234"),
       kHeader1},
      // The prefix of the file records follows the volume number even
      // when no title comes between two Volume lines.
      {"two Volume lines, no title",
       {Volume(1) + File("A", "1") + Volume(2) + File("B", "2")},
       ListingEnd::kListingEnded,
       "",
       Record(1, "A", "1") + Record(2, "B", "2"),
       ""},
      {"title without a Volume line in its listing",
       {Volume(1) + Title("Accounts"), Title("Again")},
       ListingEnd::kListingEnded,
       "title Accounts after volume;title Again;",
       "",
       kHeader1 + "T,1,Weekly,,,,,,Again\r\n"},
      {"continuation ends the listing, records before it stay",
       {Volume(1) + File("A", "1") +
            "Tape: Error 61: Volume is a continuation\r\n" + File("B", "2"),
        File("C", "3")},
       ListingEnd::kListingEnded,
       "continuation;",
       Record(1, "A", "1") + Record(1, "C", "3"),
       ""},
      {"end of tape",
       {Volume(1) + File("A", "1") + "Error 45: Volume not found.\r\n" +
        File("B", "2")},
       ListingEnd::kEndOfTape,
       "end of tape;",
       Record(1, "A", "1"),
       ""},
      {"sizes: separators and leading zeros dropped, none is 0",
       {Volume(1) + File("A", "0,001,000") + File("B", "000") +
        File("C", "n/a") + File("D", "1234567890123") + File("E", "1,000,000")},
       ListingEnd::kListingEnded,
       "",
       Record(1, "A", "1000") + Record(1, "B", "0") + Record(1, "C", "0") +
           Record(1, "D", "1234567890123") + Record(1, "E", "1000000"),
       ""},
      {"zero bytes dropped, lone LF kept, bare CR ends a line",
       {Volume(1) + std::string("A\0", 2) + File("", "5").substr(1) + "B" +
        File("", "6").substr(1, 49) + "X\nY\r" + File("C", "7")},
       ListingEnd::kListingEnded,
       "",
       Record(1, "A", "5") + "T,1,\\X\nY,B,03-10-93  ,06:00,AM,6\r\n" +
           Record(1, "C", "7"),
       ""},
      // Wherever the end-of-tape mark stands on the line, the
      // continuation is tested first.
      {"both marks on a line, the end of tape first",
       {Volume(1) + File("A", "1") +
            "Error 45: Volume not found. Error 61: Volume is a "
            "continuation\r\n" +
            File("B", "2"),
        File("C", "3")},
       ListingEnd::kListingEnded,
       "continuation;",
       Record(1, "A", "1") + Record(1, "C", "3"),
       ""},
      {"Ctrl-Z ends the listing, also inside a line",
       {Volume(1) + File("A", "1") + "B" + File("", "2").substr(1, 30) +
        "\x1a" + File("C", "3")},
       ListingEnd::kListingEnded,
       "",
       Record(1, "A", "1"),
       ""},
  };
  for (const Case& c : cases) {
    Read read = ReadListings(c.listings);
    EXPECT_EQ(read.end, c.end) << c.what;
    EXPECT_EQ(read.reports, c.reports) << c.what;
    EXPECT_EQ(read.fil, c.fil) << c.what;
    EXPECT_EQ(read.hed, c.hed) << c.what;
  }
}

// The header lines of a volume at their columns: "Volume # " and the
// number, the info from column 29, the serial from column 60.
std::string VolumeLine(const std::string& info, const std::string& serial) {
  std::string line = "Volume # 1";
  line.resize(28, ' ');
  line += info;
  if (!serial.empty()) {
    line.resize(59, ' ');
    line += serial;
  }
  return line + "\r\n";
}

const std::string kCreated =
    "Created on 03-10-93  at  06:00 PM" + std::string(8, ' ') + "CMS 2.0\r\n";

// The volume's record in both formats: the default keeps the serial's
// digits alone, /C the serial as the listing has it.
TEST(ListingReaderTest, VolumeFieldsInTheHeaderRecord) {
  const std::string csv_row =
      "tape,volume,info,serial,created_date,created_time,created_by,title\r\n";
  struct Case {
    const char* what;
    std::string volume_line;
    std::string hed, csv_hed;
  } cases[] = {
      {"a serial of letters and digits", VolumeLine("Weekly", "1A2B-3C4D"),
       "T,1,Weekly,1234,03-10-93  ,06:00,PM,CMS 2.0,Accounts\r\n",
       R"("T",1,"Weekly","1A2B-3C4D","1993-03-10","18:00","CMS 2.0","Accounts")"
       "\r\n"},
      {"a serial of digits alone is bare under /C",
       VolumeLine("Weekly", "0042"),
       "T,1,Weekly,0042,03-10-93  ,06:00,PM,CMS 2.0,Accounts\r\n",
       R"("T",1,"Weekly",0042,"1993-03-10","18:00","CMS 2.0","Accounts")"
       "\r\n"},
      {"an info of exactly 19 characters",
       VolumeLine("ABCDEFGHIJKLMNOPQRSTUV", ""),
       "T,1,ABCDEFGHIJKLMNOPQRS,,03-10-93  ,06:00,PM,CMS 2.0,Accounts\r\n",
       R"("T",1,"ABCDEFGHIJKLMNOPQRS",,"1993-03-10","18:00","CMS 2.0","Accounts")"
       "\r\n"},
      {"a serial filling all 15 columns", VolumeLine("", "A1B2C3D4E5F6G7H8"),
       "T,1,,1234567,03-10-93  ,06:00,PM,CMS 2.0,Accounts\r\n",
       R"("T",1,"","A1B2C3D4E5F6G7H","1993-03-10","18:00","CMS 2.0","Accounts")"
       "\r\n"},
  };
  for (const Case& c : cases) {
    std::string listing = c.volume_line + kCreated + Title("Accounts");
    EXPECT_EQ(ReadListings({listing}).hed, c.hed) << c.what;
    EXPECT_EQ(ReadListings({listing}, false, true).hed, csv_row + c.csv_hed)
        << c.what;
  }
}

// A line over 32,767 characters is error 5 also where it lies whole in the
// input buffer, with lines before and after it; one of 32,767 is read.
TEST(ListingReaderTest, LineOfExactly32768BytesInTheMiddleOfABufferIsError5) {
  struct Case {
    std::size_t length;
    int error;
  } cases[] = {{32767, 0}, {32768, 5}};
  for (const Case& c : cases) {
    std::string listing = Volume(1) + File("A", "1") +
                          std::string(c.length, 'x') + "\r\n" + File("B", "2");
    ASSERT_LT(listing.size(), kInputBufferSize);
    EXPECT_EQ(ErrorRaisedBy([&] { ReadListings({listing}); }), c.error)
        << c.length;
  }
}

// Lines that cross the input buffer's end, and zero bytes and Ctrl-Z in
// a later buffer than the first, are read by the same rules.
TEST(ListingReaderTest, LinesAcrossInputBuffers) {
  std::string listing = Volume(1);
  std::string expected;
  for (int i = 0; listing.size() < 3 * kInputBufferSize; ++i) {
    std::string name = "F" + std::to_string(i);
    std::string line = File(name, std::to_string(i));
    // Every 700th line has a zero byte inside its name's columns.
    if (i % 700 == 0) line[name.size()] = '\0', line.insert(11, 1, ' ');
    listing += line;
    expected += Record(1, name, std::to_string(i));
  }
  listing += File("LAST", "9") + "\x1a" + File("AFTER", "1");
  expected += Record(1, "LAST", "9");
  Read read = ReadListings({listing});
  EXPECT_EQ(read.fil.size(), expected.size());
  EXPECT_TRUE(read.fil == expected);
}

// A carriage return on the last byte of the input buffer and its line
// feed on the first of the next: the pair ends one line, and the next line
// begins after the line feed, not with it.
TEST(ListingReaderTest, LineEndSplitByTheInputBuffer) {
  auto [listing, expected] = FileLinesNearlyFillingABuffer();
  // An ignored line whose CR is the buffer's last byte.
  std::size_t room = kInputBufferSize - 1 - listing.size();
  listing += std::string(room, 'x') + "\r\n";
  ASSERT_EQ(listing[kInputBufferSize - 1], '\r');
  ASSERT_EQ(listing[kInputBufferSize], '\n');
  listing += File("NEXT", "7");
  expected += Record(1, "NEXT", "7");
  Read read = ReadListings({listing});
  EXPECT_EQ(read.end, ListingEnd::kListingEnded);
  EXPECT_EQ(read.fil.size(), expected.size());
  EXPECT_TRUE(read.fil == expected);
}

// A new channel where an earlier one was, with as many buffers filled:
// what the reader noted of the earlier listing's bytes does not hold for
// the new one, whose end-of-tape mark is still found.
TEST(ListingReaderTest, NewChannelAtTheSameAddressIsReadAfresh) {
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  OutputChannel catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  writer->OpenOutputs();
  std::optional<InputChannel> listing;
  WriteFile("T.1", Volume(1) + File("A", "1") + File("B", "2"));
  listing.emplace();
  listing->Open("T.1");
  EXPECT_EQ(reader.Read(*listing, reports), ListingEnd::kListingEnded);
  listing.reset();
  WriteFile("T.2",
            Volume(2) + "Error 45: Volume not found.\r\n" + File("C", "3"));
  listing.emplace();
  listing->Open("T.2");
  EXPECT_EQ(reader.Read(*listing, reports), ListingEnd::kEndOfTape);
  listing.reset();
  writer->CloseOutputs();
  EXPECT_EQ(reports.said, "end of tape;");
  EXPECT_EQ(ReadFile("T.FIL"), Record(1, "A", "1") + Record(1, "B", "2"));
}

#ifndef _WIN32
// An interrupt that comes as the listing's buffer is filled for the given
// time, as Ctrl-C pressed while the disk was being read.
class InterruptAtFill : public FillWatcher {
 public:
  explicit InterruptAtFill(int fill) : fill_(fill) {}
  void AfterFill() override {
    if (++fills_ == fill_) raise(SIGINT);
  }

 private:
  int fill_;
  int fills_ = 0;
};

// What went wrong reading a listing whose first buffer ends with a line's
// end, then `next`, with an interrupt as the second buffer is filled: the
// reader stops before it reads any of that buffer, and the records of the
// first stay. Empty when nothing did.
std::string WrongWhenInterruptedAtTheSecondBuffer(const std::string& next) {
  CatchInterrupts(nullptr);
  auto [listing, expected] = FileLinesNearlyFillingABuffer();
  listing += std::string(kInputBufferSize - 2 - listing.size(), 'x') + "\r\n";
  listing += next + File("AFTER", "1");
  InterruptAtFill interrupt(2);
  Read read = ReadListings({listing}, false, false, &interrupt);
  std::string wrong;
  if (!read.interrupted) wrong = "not interrupted";
  if (!read.reports.empty()) wrong += " reported: " + read.reports;
  if (read.fil != expected) wrong += " records differ";
  return wrong;
}

TEST(ListingReaderTest, InterruptAtAFillStopsBeforeTheNewBuffer) {
  for (const std::string& next :
       {File("NEXT", "7"), std::string("Error 45: Volume not found.\r\n"),
        std::string("Error 61: Volume is a continuation\r\n")}) {
    EXPECT_EXIT(
        {
          std::string wrong = WrongWhenInterruptedAtTheSecondBuffer(next);
          fputs(wrong.c_str(), stderr);
          _exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$")
        << next;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace kestrix
