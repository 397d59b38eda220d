#include "listing/csv_records.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "listing/record_pieces.h"
#include "listing/room_check.h"
#include "runtime/cp437.h"
#include "runtime/text.h"

namespace kestrix {
namespace csv_detail {
namespace {

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The number of 1 to `max_digits` digits at the start of the text, taken
// off it; -1 when there is none.
int TakeNumber(std::string_view& text, std::size_t max_digits) {
  std::size_t n = 0;
  int value = 0;
  while (n < text.size() && n < max_digits && IsDigit(text[n])) {
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return -1;
  text.remove_prefix(n);
  return value;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text[0] != c) return false;
  text.remove_prefix(1);
  return true;
}

int DaysIn(int month, int year) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The value's last `width` decimal digits, with leading zeros.
char* PutDigits(char* out, int value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) {
    out[i] = static_cast<char>('0' + value % 10);
  }
  return out + width;
}

// What a byte of a text field becomes: its glyph in UTF-8, the double
// quote doubled. Kept as four bytes, copied whole, of which `size` count.
struct CsvGlyph {
  char bytes[4];
  std::uint32_t size;
};

const std::array<CsvGlyph, 256> kCsvGlyphs = [] {
  std::array<CsvGlyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    std::string_view glyph =
        code == '"' ? "\"\"" : Cp437Glyph(static_cast<unsigned char>(code));
    CsvGlyph& made = glyphs[static_cast<std::size_t>(code)];
    std::memcpy(made.bytes, glyph.data(), glyph.size());
    made.size = static_cast<std::uint32_t>(glyph.size());
  }
  return glyphs;
}();

// The glyphs of the text's bytes, without quotes around them.
char* PutGlyphs(char* out, std::string_view text) {
  for (char c : text) {
    const CsvGlyph& glyph = kCsvGlyphs[static_cast<unsigned char>(c)];
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.size;
  }
  return out;
}

}  // namespace

char* PutGlyphText(char* out, std::string_view text, const char* limit) {
  KESTRIX_ROOM_CHECK(CsvRoom(text.size()) <= RoomLeft(out, limit));
  *out++ = '"';
  out = PutGlyphs(out, text);
  *out++ = '"';
  return out;
}

char* PutAnyDate(char* out, std::string_view date, const char* limit) {
  std::string_view trimmed = Trim(date);
  std::string_view rest = trimmed;
  int month = TakeNumber(rest, 2);
  bool valid = TakeChar(rest, '-');
  int day = TakeNumber(rest, 2);
  valid = valid && TakeChar(rest, '-');
  std::size_t year_digits = rest.size();
  int year = TakeNumber(rest, 4);
  valid = valid && rest.empty() && (year_digits == 2 || year_digits == 4);
  if (valid && year_digits == 2) year += year >= 80 ? 1900 : 2000;
  valid = valid && month >= 1 && month <= 12 && day >= 1 &&
          day <= DaysIn(month, year);
  if (!valid) return PutGlyphText(out, trimmed, limit);
  // "YYYY-MM-DD" in quotes, from a date of at least five bytes.
  KESTRIX_ROOM_CHECK(12 <= RoomLeft(out, limit));
  *out++ = '"';
  out = PutDigits(out, year, 4);
  *out++ = '-';
  out = PutDigits(out, month, 2);
  *out++ = '-';
  out = PutDigits(out, day, 2);
  *out++ = '"';
  return out;
}

char* PutAnyTime(char* out, std::string_view time, std::string_view am_pm,
                 const char* limit) {
  std::string_view trimmed = Trim(time);
  std::string_view mark = Trim(am_pm);
  std::string_view rest = trimmed;
  int hour = TakeNumber(rest, 2);
  bool valid = TakeChar(rest, ':');
  std::size_t minute_digits = rest.size();
  int minute = TakeNumber(rest, 2);
  valid = valid && rest.empty() && minute_digits == 2 && minute <= 59 &&
          hour >= 1 && hour <= 12 && (mark == "AM" || mark == "PM");
  if (!valid) {
    // The time and the mark as they stand, a space between them when
    // both are there; neither ends in a space.
    KESTRIX_ROOM_CHECK(CsvRoom(trimmed.size() + 1 + mark.size()) <=
                       RoomLeft(out, limit));
    *out++ = '"';
    out = PutGlyphs(out, trimmed);
    if (!trimmed.empty() && !mark.empty()) *out++ = ' ';
    out = PutGlyphs(out, mark);
    *out++ = '"';
    return out;
  }
  hour = hour % 12 + (mark == "PM" ? 12 : 0);
  // "HH:MM" in quotes, from a time and mark of at least six bytes.
  KESTRIX_ROOM_CHECK(7 <= RoomLeft(out, limit));
  *out++ = '"';
  out = PutDigits(out, hour, 2);
  *out++ = ':';
  out = PutDigits(out, minute, 2);
  *out++ = '"';
  return out;
}

}  // namespace csv_detail

char* PutCsvNumber(char* out, std::string_view digits, const char* limit) {
  if (!csv_detail::AllDigits(digits)) return PutCsvText(out, digits, limit);
  KESTRIX_ROOM_CHECK(digits.size() <= RoomLeft(out, limit));
  std::memcpy(out, digits.data(), digits.size());
  return out + digits.size();
}

}  // namespace kestrix
