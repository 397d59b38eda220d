#include "listing/listing_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "listing/catalogue_writer.h"
#include "runtime/file_channel.h"
#include "scratch_dir.h"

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
};

// The listings read one after another by one reader, as the volumes of a
// run are, without a quote character.
Read ReadListings(const std::vector<std::string>& listings,
                  bool merge = false) {
  ScratchDir scratch;
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "T";
  settings.merge = merge;
  FileChannel listing, catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  writer->OpenOutputs();
  ListingEnd end = ListingEnd::kListingEnded;
  for (const std::string& bytes : listings) {
    WriteFile("T.1", bytes);
    listing.OpenInput("T.1");
    end = reader.Read(listing, reports);
    listing.Close();
    if (end == ListingEnd::kEndOfTape) break;
  }
  writer->CloseOutputs();
  return {end, reports.said, ReadFile("T.FIL"),
          !merge ? ReadFile("T.HED") : ""};
}

std::string Record(int volume, const std::string& name,
                   const std::string& size) {
  return "T," + std::to_string(volume) + ",\\," + name +
         ",03-10-93  ,06:00,AM," + size + "\r\n";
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
  std::string listing = Volume(1);
  std::string expected;
  for (int i = 0; listing.size() < kInputBufferSize - 200; ++i) {
    std::string name = "F" + std::to_string(i);
    listing += File(name, std::to_string(i));
    expected += Record(1, name, std::to_string(i));
  }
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
  FileChannel catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  writer->OpenOutputs();
  std::optional<FileChannel> listing;
  WriteFile("T.1", Volume(1) + File("A", "1") + File("B", "2"));
  listing.emplace();
  listing->OpenInput("T.1");
  EXPECT_EQ(reader.Read(*listing, reports), ListingEnd::kListingEnded);
  listing.reset();
  WriteFile("T.2",
            Volume(2) + "Error 45: Volume not found.\r\n" + File("C", "3"));
  listing.emplace();
  listing->OpenInput("T.2");
  EXPECT_EQ(reader.Read(*listing, reports), ListingEnd::kEndOfTape);
  listing.reset();
  writer->CloseOutputs();
  EXPECT_EQ(reports.said, "end of tape;");
  EXPECT_EQ(ReadFile("T.FIL"), Record(1, "A", "1") + Record(1, "B", "2"));
}

}  // namespace
}  // namespace kestrix
