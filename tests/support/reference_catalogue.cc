#include "reference_catalogue.h"

#include <string_view>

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

std::string Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

bool Contains(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

bool Begins(const std::string& line, const char* text) {
  return line.rfind(text, 0) == 0;
}

}  // namespace

ReferenceFiles ReferenceCatalogue(const std::vector<std::string>& listings,
                                  const ReferenceSwitches& s) {
  const std::string q = s.quote;
  const std::string join = q + "," + q;
  const std::string quote_comma = q + ",";
  const std::string comma_quote = "," + q;
  std::string vol_number, vol_info, vol_digits, created_date, created_time,
      created_am_pm, created_info, title, header_record;
  ReferenceFiles files;
  for (const std::string& listing : listings) {
    for (const std::string& line : Lines(listing)) {
      if (line.empty()) continue;
      if (Contains(line, "Error 61: Volume is a continuation")) break;
      if (Contains(line, "Error 45: Volume not found.")) return files;
      if (Begins(line, "Volume # ")) {
        vol_number = TrimBoth(Cut(line, 9, 5));
        vol_info = TrimBoth(Cut(line, 29, 19));
        vol_digits = Digits(Cut(line, 60, 15));
      } else if (Begins(line, "Created on ")) {
        created_date = Cut(line, 12, 10);
        created_time = Cut(line, 26, 5);
        created_am_pm = Cut(line, 32, 2);
        created_info = TrimEnd(Cut(line, 42, 12));
      } else if (Begins(line, "Volume title: ")) {
        title = TrimBoth(line.substr(13));
        header_record = q + s.tape_arg + quote_comma + vol_number +
                        comma_quote + vol_info + quote_comma + vol_digits +
                        comma_quote + created_date + join + created_time +
                        join + created_am_pm + join + created_info + join +
                        title + q;
        if (!s.merge) files.hed += header_record + "\r\n";
      } else if ((Cut(line, 47, 2) == "AM" || Cut(line, 47, 2) == "PM") &&
                 Cut(line, 20, 5) != "<DIR>") {
        std::string name = TrimEnd(Cut(line, 1, 12));
        if (s.split) {
          std::size_t dot = name.find('.');
          name = dot == std::string::npos
                     ? name + join
                     : name.substr(0, dot) + join + name.substr(dot + 1);
        }
        std::string digits = Digits(Cut(line, 14, 13));
        std::string size =
            digits.empty() ? "0" : std::to_string(std::stoll(digits));
        std::string dir = line.size() >= 50 ? TrimEnd(line.substr(49)) : "";
        std::string front =
            s.merge ? header_record + comma_quote
                    : q + s.tape_arg + quote_comma + vol_number + comma_quote;
        files.fil += front + dir + join + name + join + Cut(line, 29, 10) +
                     join + Cut(line, 41, 5) + join + Cut(line, 47, 2) +
                     quote_comma + size + "\r\n";
        ++files.file_lines;
      }
    }
  }
  return files;
}

}  // namespace kestrix
