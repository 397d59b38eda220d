#include "listing/csv_records.h"

#include "runtime/cp437.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
void AppendDigits(std::string& out, int value, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) {
    digits[i] = static_cast<char>('0' + value % 10);
  }
  out.append(digits, width);
}

// Written in double quotes as it is: the text is plain ASCII made here.
void AppendQuoted(std::string& out, std::string_view ascii) {
  out += '"';
  out += ascii;
  out += '"';
}

}  // namespace

void AppendCsvText(std::string& out, std::string_view text) {
  out += '"';
  for (char c : TrimRight(text)) {
    if (c == '"') out += '"';
    out += Cp437Glyph(static_cast<unsigned char>(c));
  }
  out += '"';
}

void AppendCsvNumber(std::string& out, std::string_view digits) {
  if (AllDigits(digits)) {
    out += digits;
  } else {
    AppendCsvText(out, digits);
  }
}

void AppendCsvDate(std::string& out, std::string_view date) {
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
  if (!valid) return AppendCsvText(out, trimmed);
  std::string iso;
  AppendDigits(iso, year, 4);
  iso += '-';
  AppendDigits(iso, month, 2);
  iso += '-';
  AppendDigits(iso, day, 2);
  AppendQuoted(out, iso);
}

void AppendCsvTime(std::string& out, std::string_view time,
                   std::string_view am_pm) {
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
    std::string as_it_stands(trimmed);
    if (!trimmed.empty() && !mark.empty()) as_it_stands += ' ';
    as_it_stands += mark;
    return AppendCsvText(out, as_it_stands);
  }
  hour = hour % 12 + (mark == "PM" ? 12 : 0);
  std::string clock;
  AppendDigits(clock, hour, 2);
  clock += ':';
  AppendDigits(clock, minute, 2);
  AppendQuoted(out, clock);
}

}  // namespace kestrix
