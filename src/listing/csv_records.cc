#include "listing/csv_records.h"

#include "runtime/cp437.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";

constexpr std::string_view kVolumeFields =
    "tape,volume,info,serial,created_date,created_time,created_by,title";
// The file fields after the volume's (with /M) or after tape and volume.
constexpr std::string_view kFileFields = "directory,name,date,time,size\r\n";
constexpr std::string_view kSplitFileFields =
    "directory,name,extension,date,time,size\r\n";
// The volume record before the first Title line: every field empty.
constexpr std::string_view kNoVolume = "\"\",,\"\",,\"\",\"\",\"\",\"\"";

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

std::string FileHeaderRow(int merge, int split_name) {
  std::string row(merge == 1 ? kVolumeFields : "tape,volume");
  row += ',';
  row += split_name == 1 ? kSplitFileFields : kFileFields;
  return row;
}

std::string TextField(std::string_view text) {
  std::string field;
  AppendCsvText(field, text);
  return field;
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

CsvRecords::CsvRecords(std::string_view tape_arg, int merge, int split_name)
    : tape_(TextField(tape_arg)),
      file_header_row_(kestrix::FileHeaderRow(merge, split_name)),
      merge_(merge),
      split_name_(split_name),
      volume_record_(kNoVolume) {}

std::string_view CsvRecords::VolumeHeaderRow() {
  static const std::string row = std::string(kVolumeFields) + "\r\n";
  return row;
}

void CsvRecords::OnTitleLine(const ListingFields& f) {
  std::string& r = volume_record_;
  r = tape_;
  r += ',';
  AppendCsvNumber(r, f.VolNumber);
  r += ',';
  AppendCsvText(r, f.VolInfo);
  r += ',';
  AppendCsvNumber(r, f.VolDigits);
  r += ',';
  AppendCsvDate(r, f.CreatedDate);
  r += ',';
  AppendCsvTime(r, f.CreatedTime, f.CreatedAmPm);
  r += ',';
  AppendCsvText(r, f.CreatedInfo);
  r += ',';
  AppendCsvText(r, f.VolumeTitle);
}

std::string_view CsvRecords::FileRecord(const ListingFields& volume,
                                        const FileFields& file) {
  std::string& r = record_;
  r.clear();
  if (merge_ == 1) {
    r += volume_record_;
  } else {
    r += tape_;
    r += ',';
    AppendCsvNumber(r, volume.VolNumber);
  }
  r += ',';
  AppendCsvText(r, file.FileDir);
  r += ',';
  std::string_view base = file.FileName;
  if (split_name_ == 1) {
    std::size_t dot = base.find('.');
    std::string_view extension;
    if (dot != base.npos) {
      extension = base.substr(dot + 1);
      base = base.substr(0, dot);
    }
    AppendCsvText(r, base);
    r += ',';
    AppendCsvText(r, extension);
  } else {
    AppendCsvText(r, base);
  }
  r += ',';
  AppendCsvDate(r, file.FileDate);
  r += ',';
  AppendCsvTime(r, file.FileTime, file.FileAmPm);
  r += ',';
  r += std::to_string(FileSize(file.SizeColumn));
  r += kRecordEnd;
  return r;
}

}  // namespace kestrix
