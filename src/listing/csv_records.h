// The fields of the /C records, for today's CSV readers: RFC 4180 fields
// (text always in double quotes, a double quote inside doubled, numbers
// bare), text in UTF-8, dates as YYYY-MM-DD and times as 24-hour HH:MM.
// Each field is put in place where its record is built, as the pieces of
// record_pieces.h are, and the end of what it put returned; `limit` is the
// end of the room, which must hold the field's CsvRoom. The fields as
// nearly every listing writes them are put inline; the rest go the general
// way.
#ifndef KESTRIX_LISTING_CSV_RECORDS_H_
#define KESTRIX_LISTING_CSV_RECORDS_H_

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listing/listing_fields.h"
#include "listing/record_pieces.h"
#include "runtime/text.h"

namespace kestrix {

// The room any of the fields below takes for a text of `size` bytes (for a
// time, the time's and the mark's together, plus one): the two quotes and
// at most three bytes of UTF-8 for each byte, with one spare byte after
// them.
constexpr std::size_t CsvRoom(std::size_t size) { return 3 * size + 3; }

// The text in double quotes, trailing spaces removed, each double quote
// doubled, each byte its code page 437 glyph in UTF-8.
inline char* PutCsvText(char* out, std::string_view text, const char* limit);
// A text of digits bare, anything else as text; an empty one as an empty
// field.
char* PutCsvNumber(char* out, std::string_view digits, const char* limit);
// A listing date MM-DD-YY (or MM-DD-YYYY) as "YYYY-MM-DD": years 80 to 99
// are 1980 to 1999, 00 to 79 are 2000 to 2079. A date that is no day of
// the calendar is written trimmed as it stands.
inline char* PutCsvDate(char* out, std::string_view date, const char* limit);
// A listing time HH:MM with its mark AM or PM as "HH:MM" on the 24-hour
// clock (12:xx AM is 00:xx). Anything else is written trimmed as it
// stands, the mark after the time.
inline char* PutCsvTime(char* out, std::string_view time,
                        std::string_view am_pm, const char* limit);

namespace csv_detail {

// The general ways, for every text, date and time.
char* PutGlyphText(char* out, std::string_view text, const char* limit);
char* PutAnyDate(char* out, std::string_view date, const char* limit);
char* PutAnyTime(char* out, std::string_view time, std::string_view am_pm,
                 const char* limit);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The word that holds these eight bytes in memory, in their order.
constexpr std::uint64_t WordOf(const unsigned char (&bytes)[8]) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) {
    int shift = 8 * (std::endian::native == std::endian::little ? i : 7 - i);
    word |= std::uint64_t{bytes[i]} << shift;
  }
  return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kTops = 0x8080808080808080u;

// The top bit of some byte is set when any byte of the eight is below a
// space, above "~" or a double quote, and of none when there is none:
// each subtraction borrows into a top bit at the first byte below its
// bound, and only there, for bytes not above 127 (those flag themselves).
inline std::uint64_t Specials(std::uint64_t word) {
  return word | (word - ' ' * kOnes) | ((word ^ 0x7F * kOnes) - kOnes) |
         ((word ^ '"' * kOnes) - kOnes);
}

inline int TwoDigits(const char* at) {
  return (at[0] - '0') * 10 + (at[1] - '0');
}

// Whether the eight bytes are "NN-NN-NN", each N a digit: with the
// pattern's bytes taken away (by exclusive or), a digit leaves 0 to 9 and
// a dash 0, and adding what brings 9 (for a dash 0) to 127 sets the top
// bit of a byte that is not so.
inline bool IsDatePattern(const char* bytes) {
  constexpr std::uint64_t kPattern =
      WordOf({'0', '0', '-', '0', '0', '-', '0', '0'});
  constexpr std::uint64_t kToTop =
      WordOf({0x76, 0x76, 0x7F, 0x76, 0x76, 0x7F, 0x76, 0x76});
  std::uint64_t left = Word(bytes) ^ kPattern;
  return ((left | (left + kToTop)) & kTops) == 0;
}

// Whether the date is as nearly every listing writes it, "MM-DD-YY" then
// the blank columns of its field, and a day of the calendar; its year is
// then one of 1980 to 2079, in which every fourth year is a leap year.
inline bool IsListingDate(std::string_view date) {
  const char* d = date.data();
  if (date.size() < 8 || !IsDatePattern(d)) return false;
  // The two blank columns of a date in its full column, or any others.
  if (date.size() == kFileColumns.date.width) {
    if (d[8] != ' ' || d[9] != ' ') return false;
  } else {
    for (std::size_t i = 8; i < date.size(); ++i) {
      if (d[i] != ' ') return false;
    }
  }
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = TwoDigits(d);
  int day = TwoDigits(d + 3);
  int year = TwoDigits(d + 6);
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

// Whether the time is as nearly every listing writes it, "HH:MM" with the
// mark "AM" or "PM", and a time of the 12-hour clock.
inline bool IsListingTime(std::string_view time, std::string_view am_pm) {
  const char* t = time.data();
  if (time.size() != 5 || !IsDigit(t[0]) || !IsDigit(t[1]) || t[2] != ':' ||
      !IsDigit(t[3]) || !IsDigit(t[4]) || am_pm.size() != 2 ||
      (am_pm[0] != 'A' && am_pm[0] != 'P') || am_pm[1] != 'M') {
    return false;
  }
  int hour = TwoDigits(t);
  return hour >= 1 && hour <= 12 && TwoDigits(t + 3) <= 59;
}

}  // namespace csv_detail

inline char* PutCsvText(char* out, std::string_view text, const char* limit) {
  text = TrimRight(text);
  // Most names and directories are plain ASCII, which is its own UTF-8:
  // copied eight bytes at a time (the last eight overlapping the ones
  // before) and looked at as it is copied. When any byte is not plain the
  // copy is put again by the general way.
  std::size_t size = text.size();
  if (size >= 8) {
    assert(size + 2 <= static_cast<std::size_t>(limit - out));
    using csv_detail::Specials;
    using csv_detail::Word;
    const char* from = text.data();
    std::uint64_t first = Word(from);
    std::memcpy(out + 1, &first, sizeof first);
    std::uint64_t specials = Specials(first);
    for (std::size_t at = 8; at + 8 < size; at += 8) {
      std::uint64_t word = Word(from + at);
      std::memcpy(out + 1 + at, &word, sizeof word);
      specials |= Specials(word);
    }
    std::uint64_t last = Word(from + size - 8);
    std::memcpy(out + 1 + size - 8, &last, sizeof last);
    specials |= Specials(last);
    if ((specials & csv_detail::kTops) == 0) {
      out[0] = '"';
      out[size + 1] = '"';
      return out + size + 2;
    }
  }
  return csv_detail::PutGlyphText(out, text, limit);
}

inline char* PutCsvDate(char* out, std::string_view date,
                        [[maybe_unused]] const char* limit) {
  if (!csv_detail::IsListingDate(date)) {
    return csv_detail::PutAnyDate(out, date, limit);
  }
  // "YYYY-MM-DD" in quotes, its digits copied.
  assert(12 <= limit - out);
  const char* digits = date.data();
  bool nineteen = digits[6] >= '8';
  out[0] = '"';
  out[1] = nineteen ? '1' : '2';
  out[2] = nineteen ? '9' : '0';
  std::memcpy(out + 3, digits + 6, 2);
  out[5] = '-';
  std::memcpy(out + 6, digits, 2);
  out[8] = '-';
  std::memcpy(out + 9, digits + 3, 2);
  out[11] = '"';
  return out + 12;
}

inline char* PutCsvTime(char* out, std::string_view time,
                        std::string_view am_pm,
                        [[maybe_unused]] const char* limit) {
  if (!csv_detail::IsListingTime(time, am_pm)) {
    return csv_detail::PutAnyTime(out, time, am_pm, limit);
  }
  // "HH:MM" in quotes: the minutes copied, the hour moved to the 24-hour
  // clock.
  assert(7 <= limit - out);
  int hour =
      csv_detail::TwoDigits(time.data()) % 12 + (am_pm[0] == 'P' ? 12 : 0);
  out[0] = '"';
  out[1] = static_cast<char>('0' + hour / 10);
  out[2] = static_cast<char>('0' + hour % 10);
  std::memcpy(out + 3, time.data() + 2, 3);
  out[6] = '"';
  return out + 7;
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_RECORDS_H_
