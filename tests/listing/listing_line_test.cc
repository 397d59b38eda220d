/*
 * Checks how a listing's bytes are cut into lines. Each test builds a byte string, and ReadAll
 * writes it to T.1, reads it back through an InputChannel and returns the lines to compare. The
 * cases cover line ends, dropped and kept bytes, a line end split between two buffers, and the
 * length limit.
 */
#include "listing/listing_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_error_matchers.h"
#include "runtime/input_channel.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

// Every line of the file, read the way the volume loop reads it.
std::vector<std::string> ReadAll(const std::string& bytes) {
  WriteFile("T.1", bytes);
  InputChannel channel;
  channel.Open("T.1");
  std::vector<std::string> lines;
  std::string line;
  // The end is tested before each read, so an empty file gives no lines at all, while a bare line
  // end gives one empty line.
  while (!AtEndOfListing(channel)) {
    lines.emplace_back(ReadListingLine(channel, line));
  }
  channel.Close();
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ListingLineTest, ByteRules) {
  // In the zero bytes case the length 9 takes in the literal's own terminating zero: two zeros
  // follow the LF, and they still make a last, empty line.
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"lone LF stays in the text", "one\ntwo\r\n", {"one\ntwo"}},
      {"LF CR", "one\n\rtwo", {"one\n", "two"}},
      {"CR CR LF", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"zero bytes dropped", std::string("o\0n\0e\r\n\0", 9), {"one", ""}},
      {"trailing spaces removed", "  lead  \r\n   \r\n", {"  lead", ""}},
      {"last line without CR", "one\r\nlast", {"one", "last"}},
      {"Ctrl-Z first",
       "\x1a"
       "one\r\n",
       {}},
      {"Ctrl-Z ends the file", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z after a line end", "one\r\n\x1a\r\nmore", {"one"}},
      {"CR at the very end", "one\r", {"one"}},
      {"high bytes kept", "\x82\xff\x01\r\n", {"\x82\xff\x01"}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.what;
  }
}

TEST(ListingLineTest, LineEndsAcrossTheInputBuffer) {
  ScratchDir scratch;
  // The CR is the first buffer's last byte, its LF the next buffer's first.
  std::string bytes;
  Lines lines;
  // Each pass adds 998 + 2 = 1000 bytes and stops with at least 1000 to spare, so the filler
  // length below cannot wrap below zero.
  while (bytes.size() + 2000 < kInputBufferSize) {
    lines.push_back(std::string(998, 'a'));
    bytes += lines.back() + "\r\n";
  }
  lines.push_back(std::string(kInputBufferSize - 1 - bytes.size(), 'b'));
  bytes += lines.back() + "\r\nc\r\n";
  lines.push_back("c");
  ASSERT_EQ(bytes[kInputBufferSize - 1], '\r');
  EXPECT_EQ(ReadAll(bytes), lines);
}

TEST(ListingLineTest, LongestLineIs32767Characters) {
  ScratchDir scratch;
  std::string longest(32767, 'x');
  EXPECT_EQ(ReadAll(longest + "\r\nnext\r\n"), (Lines{longest, "next"}));
  // The limit counts characters kept: 32,772 bytes before the CR pass, because five are zeros.
  std::string with_zeros = std::string(32767, 'y') + std::string(5, '\0');
  EXPECT_EQ(ReadAll(with_zeros + "\r\n"), (Lines{std::string(32767, 'y')}));
  EXPECT_EQ(ErrorRaisedBy([] { ReadAll(std::string(32768, 'x') + "\r\n"); }),
            5);
  EXPECT_EQ(ErrorRaisedBy([] { ReadAll(std::string(100000, 'x')); }), 5);
}

}  // namespace
}  // namespace kestrix
