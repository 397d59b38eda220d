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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listing/listing_fields.h"
#include "listing/record_pieces.h"
#include "listing/room_check.h"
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
// The same for a text that ends in no space, as the directory, the name
// and the extension of a File line do once cut.
inline char* PutCsvTrimmedText(char* out, std::string_view text,
                               const char* limit);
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

inline int TwoDigits(const char* at) {
  return (at[0] - '0') * 10 + (at[1] - '0');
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
  if (time.size() != 5 || am_pm.size() != 2 || am_pm[1] != 'M' ||
      (am_pm[0] != 'A' && am_pm[0] != 'P')) {
    return false;
  }
  const char* t = time.data();
  if (!IsTimePattern(t) || !IsDigit(t[4])) return false;
  int hour = TwoDigits(t);
  return hour >= 1 && hour <= 12 && t[3] <= '5';
}

// The hours 1 to 12 of the 12-hour clock on the 24-hour clock, before noon
// and after it.
struct Hours24 {
  char digits[2][13][2];
};
inline constexpr Hours24 kHours24 = [] {
  Hours24 hours{};
  for (int pm = 0; pm < 2; ++pm) {
    for (int hour = 1; hour <= 12; ++hour) {
      int on_24 = hour % 12 + 12 * pm;
      hours.digits[pm][hour][0] = static_cast<char>('0' + on_24 / 10);
      hours.digits[pm][hour][1] = static_cast<char>('0' + on_24 % 10);
    }
  }
  return hours;
}();

}  // namespace csv_detail

inline char* PutCsvText(char* out, std::string_view text, const char* limit) {
  return PutCsvTrimmedText(out, TrimRight(text), limit);
}

inline char* PutCsvTrimmedText(char* out, std::string_view text,
                               const char* limit) {
  // Most names and directories are plain ASCII without spaces, their own
  // UTF-8, copied as they stand; when any byte is not so the copy is put
  // again by the general way.
  std::size_t size = text.size();
  KESTRIX_ROOM_CHECK(CsvRoom(size) <= RoomLeft(out, limit));
  if (size >= kPlainCopyMinimum && CopyIfPlain(out + 1, text)) {
    out[0] = '"';
    out[size + 1] = '"';
    return out + size + 2;
  }
  return csv_detail::PutGlyphText(out, text, limit);
}

inline char* PutCsvDate(char* out, std::string_view date, const char* limit) {
  if (!csv_detail::IsListingDate(date)) {
    return csv_detail::PutAnyDate(out, date, limit);
  }
  // "YYYY-MM-DD" in quotes, its digits copied.
  KESTRIX_ROOM_CHECK(12 <= RoomLeft(out, limit));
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
                        std::string_view am_pm, const char* limit) {
  if (!csv_detail::IsListingTime(time, am_pm)) {
    return csv_detail::PutAnyTime(out, time, am_pm, limit);
  }
  // "HH:MM" in quotes: the minutes copied, the hour moved to the 24-hour
  // clock.
  KESTRIX_ROOM_CHECK(7 <= RoomLeft(out, limit));
  int hour = csv_detail::TwoDigits(time.data());
  out[0] = '"';
  std::memcpy(out + 1, csv_detail::kHours24.digits[am_pm[0] == 'P'][hour], 2);
  std::memcpy(out + 3, time.data() + 2, 3);
  out[6] = '"';
  return out + 7;
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_RECORDS_H_
