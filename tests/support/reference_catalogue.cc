#include "reference_catalogue.h"

#include <string_view>

#include "runtime/cp437.h"

namespace kestrix {
namespace {

// The lines of a listing file: a CR ends a line (an LF right after it
// goes with it), zero bytes are dropped, Ctrl-Z ends the file, a last line
// without a CR still counts, and trailing spaces go.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1a') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1a') {
      if (bytes[i] != '\0') line += bytes[i];
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// n characters from column c (from 1), as far as the line goes.
std::string Cut(const std::string& line, std::size_t c, std::size_t n) {
  if (c > line.size()) return "";
  return line.substr(c - 1, n);
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TrimBoth(std::string text) {
  text = TrimEnd(text);
  std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

bool AllDigits(const std::string& text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool Contains(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

bool Begins(const std::string& line, const char* text) {
  return line.rfind(text, 0) == 0;
}

// The size as both formats write it: its digits' number in decimal.
std::string SizeText(const std::string& column) {
  return std::to_string(ReferenceSize(column));
}

// The fields of /C, one by one.

// Each byte as its code page 437 glyph in UTF-8, a double quote doubled.
std::string Glyphs(const std::string& text) {
  std::string glyphs;
  for (char c : text) {
    if (c == '"') {
      glyphs += "\"\"";
    } else {
      glyphs += Cp437Glyph(static_cast<unsigned char>(c));
    }
  }
  return glyphs;
}

std::string CsvText(const std::string& text) {
  return "\"" + Glyphs(TrimEnd(text)) + "\"";
}

// Digits bare (none: an empty field); anything else as text.
std::string CsvNumber(const std::string& text) {
  return AllDigits(text) ? text : CsvText(text);
}

// The value of a text of `min` to `max` digits; -1 for any other text.
int Number(const std::string& text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max || !AllDigits(text)) return -1;
  return std::stoi(text);
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) +
         static_cast<char>('0' + value % 10);
}

// M-D-Y with one or two digits for month and day and two or four for the
// year; a two-digit year is 1980 to 2079. "YYYY-MM-DD" (the year in four
// digits, 0190 as well) when it is a day of the calendar, else the date
// trimmed as it stands.
std::string CsvDate(const std::string& date) {
  std::string trimmed = TrimBoth(date);
  std::size_t dash1 = trimmed.find('-');
  std::size_t dash2 =
      dash1 == std::string::npos ? dash1 : trimmed.find('-', dash1 + 1);
  if (dash2 != std::string::npos) {
    int month = Number(trimmed.substr(0, dash1), 1, 2);
    int day = Number(trimmed.substr(dash1 + 1, dash2 - dash1 - 1), 1, 2);
    std::string year_text = trimmed.substr(dash2 + 1);
    int year = Number(year_text, 2, 4);
    if (year_text.size() == 3) year = -1;
    if (year >= 0 && year_text.size() == 2) {
      year += year >= 80 ? 1900 : 2000;
    }
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[12] = {
        31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
        day <= days[month - 1]) {
      return "\"" + TwoDigits(year / 100) + TwoDigits(year % 100) + "-" +
             TwoDigits(month) + "-" + TwoDigits(day) + "\"";
    }
  }
  return CsvText(trimmed);
}

// H:MM with the mark AM or PM, a time of the 12-hour clock, as "HH:MM" on
// the 24-hour clock; anything else as it stands, time and mark trimmed and
// a space between them when both are there.
std::string CsvTime(const std::string& time, const std::string& am_pm) {
  std::string trimmed = TrimBoth(time);
  std::string mark = TrimBoth(am_pm);
  std::size_t colon = trimmed.find(':');
  if (colon != std::string::npos && (mark == "AM" || mark == "PM")) {
    int hour = Number(trimmed.substr(0, colon), 1, 2);
    int minute = Number(trimmed.substr(colon + 1), 2, 2);
    if (hour >= 1 && hour <= 12 && minute >= 0 && minute <= 59) {
      hour = hour % 12 + (mark == "PM" ? 12 : 0);
      return "\"" + TwoDigits(hour) + ":" + TwoDigits(minute) + "\"";
    }
  }
  std::string both =
      trimmed + (!trimmed.empty() && !mark.empty() ? " " : "") + mark;
  return "\"" + Glyphs(both) + "\"";
}

const char kCsvVolumeFields[] =
    "tape,volume,info,serial,created_date,created_time,created_by,title";

}  // namespace

std::int64_t ReferenceSize(std::string_view column) {
  std::int64_t size = 0;
  for (char c : column) {
    if (IsDigit(c)) size = size * 10 + (c - '0');
  }
  return size;
}

ReferenceFiles ReferenceCatalogue(const std::vector<std::string>& listings,
                                  const ReferenceSwitches& s) {
  const std::string q = s.csv ? "" : s.quote;
  const std::string join = q + "," + q;
  const std::string quote_comma = q + ",";
  const std::string comma_quote = "," + q;
  std::string vol_number, vol_info, vol_serial, created_date, created_time,
      created_am_pm, created_info, title;
  std::string header_record = s.csv ? "\"\",,\"\",,\"\",\"\",\"\",\"\"" : "";
  ReferenceFiles files;
  if (s.csv) {
    files.fil = s.merge ? std::string(kCsvVolumeFields) : "tape,volume";
    files.fil += s.split ? ",directory,name,extension,date,time,size\r\n"
                         : ",directory,name,date,time,size\r\n";
    if (!s.merge) files.hed = std::string(kCsvVolumeFields) + "\r\n";
  }
  for (const std::string& listing : listings) {
    for (const std::string& line : Lines(listing)) {
      if (line.empty()) continue;
      if (Contains(line, "Error 61: Volume is a continuation")) break;
      if (Contains(line, "Error 45: Volume not found.")) return files;
      if (Begins(line, "Volume # ")) {
        vol_number = TrimBoth(Cut(line, 9, 5));
        vol_info = TrimBoth(Cut(line, 29, 19));
        vol_serial = Cut(line, 60, 15);
      } else if (Begins(line, "Created on ")) {
        created_date = Cut(line, 12, 10);
        created_time = Cut(line, 26, 5);
        created_am_pm = Cut(line, 32, 2);
        created_info = TrimEnd(Cut(line, 42, 12));
      } else if (Begins(line, "Volume title: ")) {
        title = TrimBoth(line.substr(13));
        if (s.csv) {
          header_record = CsvText(s.tape_arg) + "," + CsvNumber(vol_number) +
                          "," + CsvText(vol_info) + "," +
                          CsvNumber(TrimBoth(vol_serial)) + "," +
                          CsvDate(created_date) + "," +
                          CsvTime(created_time, created_am_pm) + "," +
                          CsvText(created_info) + "," + CsvText(title);
        } else {
          header_record = q + s.tape_arg + quote_comma + vol_number +
                          comma_quote + vol_info + quote_comma +
                          Digits(vol_serial) + comma_quote + created_date +
                          join + created_time + join + created_am_pm + join +
                          created_info + join + title + q;
        }
        if (!s.merge) files.hed += header_record + "\r\n";
      } else if ((Cut(line, 47, 2) == "AM" || Cut(line, 47, 2) == "PM") &&
                 Cut(line, 20, 5) != "<DIR>") {
        std::string name = TrimEnd(Cut(line, 1, 12));
        std::string base = name, extension;
        std::size_t dot = name.find('.');
        if (dot != std::string::npos) {
          base = name.substr(0, dot);
          extension = name.substr(dot + 1);
        }
        std::string dir = line.size() >= 50 ? TrimEnd(line.substr(49)) : "";
        std::string date = Cut(line, 29, 10), time = Cut(line, 41, 5),
                    am_pm = Cut(line, 47, 2);
        std::string size = SizeText(Cut(line, 14, 13));
        if (s.csv) {
          std::string front =
              s.merge ? header_record + ","
                      : CsvText(s.tape_arg) + "," + CsvNumber(vol_number) + ",";
          std::string names = s.split ? CsvText(base) + "," + CsvText(extension)
                                      : CsvText(name);
          files.fil += front + CsvText(dir) + "," + names + "," +
                       CsvDate(date) + "," + CsvTime(time, am_pm) + "," + size +
                       "\r\n";
        } else {
          std::string front =
              s.merge ? header_record + comma_quote
                      : q + s.tape_arg + quote_comma + vol_number + comma_quote;
          std::string names = s.split ? base + join + extension : name;
          files.fil += front + dir + join + names + join + date + join + time +
                       join + am_pm + quote_comma + size + "\r\n";
        }
        ++files.file_lines;
      }
    }
  }
  return files;
}

}  // namespace kestrix
