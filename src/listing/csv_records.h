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

#include <array>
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
// The same for the name of a File line or a piece of it (the part before
// its dot, or after), `text`, given the whole `name` and the `date` the
// line gives after it; its room must also hold kCsvNameRoom bytes.
inline constexpr std::size_t kCsvNameRoom = 17;
inline char* PutCsvNameText(char* out, std::string_view text,
                            std::string_view name, std::string_view date,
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

// The last day of each month of a year that is no leap year, by the
// month's two digits in binary-coded decimal (BcdOfValues), itself so;
// none (0) for two digits that are no month.
inline constexpr std::array<unsigned char, 0x13> kLastDays = {
    0, 0x31, 0x28, 0x31, 0x30, 0x31, 0x30, 0x31, 0x31, 0x30,
    0, 0,    0,    0,    0,    0,    0x31, 0x30, 0x31};

// Whether the date is as nearly every listing writes it, "MM-DD-YY" then
// the blank columns of its field, and a day of every year of its month:
// February 29, like any other date, goes the general way.
inline bool IsListingDate(std::string_view date) {
  const char* d = date.data();
  if (date.size() == kFileColumns.date.width) {
    if (Word2(d + 8) != Word2("  ")) return false;
  } else if (date.size() != 8) {
    return false;
  }
  std::uint64_t values;
  if (!IsDatePattern(d, values)) return false;
  unsigned month = BcdOfValues(values, 0);
  unsigned day = BcdOfValues(values, 3);
  return month < kLastDays.size() && day - 1 < kLastDays[month];
}

// The hours 1 to 12 of the 12-hour clock on the 24-hour clock, before noon
// and after it, by the hour's two digits in binary-coded decimal, the
// first of them 0 or 1; none (zero bytes) for two digits that are no such
// hour.
struct Hours24 {
  char digits[2][0x20][2];
};
inline constexpr Hours24 kHours24 = [] {
  Hours24 hours{};
  for (int pm = 0; pm < 2; ++pm) {
    for (int hour = 1; hour <= 12; ++hour) {
      int on_24 = hour % 12 + 12 * pm;
      int bcd = hour / 10 * 16 + hour % 10;
      hours.digits[pm][bcd][0] = static_cast<char>('0' + on_24 / 10);
      hours.digits[pm][bcd][1] = static_cast<char>('0' + on_24 % 10);
    }
  }
  return hours;
}();

// The time as nearly every listing writes it, "HH:MM" with the mark "AM"
// or "PM" where the File line has them, the mark two bytes after the time,
// on the 24-hour clock: the hour's two digits, or null when it is not so
// or no time of the 12-hour clock.
inline const char* ListingHour24(std::string_view time,
                                 std::string_view am_pm) {
  const char* t = time.data();
  bool pm;
  std::uint64_t values;
  if (time.size() != 5 || am_pm.size() != 2 || am_pm.data() != t + 6 ||
      !IsClockPattern(t, pm, values)) {
    return nullptr;
  }
  const char* digits = kHours24.digits[pm][BcdOfValues(values, 0)];
  return digits[0] != 0 ? digits : nullptr;
}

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

inline char* PutCsvNameText(char* out, std::string_view text,
                            std::string_view name, std::string_view date,
                            const char* limit) {
#if defined(__SSE2__)
  // The name's column is 12 bytes wide and the date stands 28 bytes after
  // its start, so where the date lies there (as on every File line the
  // reader cuts) the 16 bytes from the start of any piece of the name are
  // the line's: the piece is copied as those and looked at in one step,
  // its closing quote written over the bytes after it.
  auto offset = reinterpret_cast<std::uintptr_t>(text.data()) -
                reinterpret_cast<std::uintptr_t>(name.data());
  if (name.size() <= kFileColumns.name.width && !date.empty() &&
      date.data() == name.data() + 28 && text.size() <= name.size() &&
      offset <= name.size() - text.size()) {
    KESTRIX_ROOM_CHECK(kCsvNameRoom <= RoomLeft(out, limit));
    std::size_t size = text.size();
    if (CopyBlockIfPlain(out + 1, text.data(), size)) {
      out[0] = '"';
      out[size + 1] = '"';
      return out + size + 2;
    }
  }
#else
  static_cast<void>(name);
  static_cast<void>(date);
#endif
  return PutCsvTrimmedText(out, text, limit);
}

inline char* PutCsvDate(char* out, std::string_view date, const char* limit) {
  if (!csv_detail::IsListingDate(date)) {
    return csv_detail::PutAnyDate(out, date, limit);
  }
  // "YYYY-MM-DD" in quotes: the century, the year's digits and its dash,
  // then "MM-DD" as it stands.
  KESTRIX_ROOM_CHECK(12 <= RoomLeft(out, limit));
  const char* d = date.data();
  out[0] = '"';
  std::memcpy(out + 1, d[6] >= '8' ? "19" : "20", 2);
  std::memcpy(out + 3, d + 6, 2);
  out[5] = '-';
  std::memcpy(out + 6, d, 4);
  std::memcpy(out + 7, d + 1, 4);
  out[11] = '"';
  return out + 12;
}

inline char* PutCsvTime(char* out, std::string_view time,
                        std::string_view am_pm, const char* limit) {
  const char* hour = csv_detail::ListingHour24(time, am_pm);
  if (hour == nullptr) return csv_detail::PutAnyTime(out, time, am_pm, limit);
  // "HH:MM" in quotes: the hour on the 24-hour clock, the minutes copied.
  KESTRIX_ROOM_CHECK(7 <= RoomLeft(out, limit));
  out[0] = '"';
  std::memcpy(out + 1, hour, 2);
  std::memcpy(out + 3, time.data() + 2, 3);
  out[6] = '"';
  return out + 7;
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_RECORDS_H_
