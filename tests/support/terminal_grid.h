// A small terminal for tests: takes the bytes the program draws with (cursor
// placing and showing, colour sequences, clearing, UTF-8 text, line ends)
// scroll regions) and keeps the characters it would show and where its cursor
// is, so a test can compare whole rows. Writing past the last column, which a
// real terminal would wrap, is noted as a fault.
#ifndef KESTRIX_TESTS_SUPPORT_TERMINAL_GRID_H_
#define KESTRIX_TESTS_SUPPORT_TERMINAL_GRID_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

class TerminalGrid {
 public:
  TerminalGrid(int rows, int columns)
      : columns_(columns),
        cells_(rows, std::vector<std::string>(columns, " ")) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        i = Sequence(bytes, i);
        continue;
      }
      unsigned char lead = static_cast<unsigned char>(bytes[i]);
      std::size_t length = lead < 0x80   ? 1
                           : lead < 0xE0 ? 2
                           : lead < 0xF0 ? 3
                                         : 4;
      if (lead == '\a') {
        ++bells;
        ++i;
        continue;
      }
      if (lead == '\r' || lead == '\n') {
        LineControl(lead);
        ++i;
        continue;
      }
      if (lead < 32) faults.push_back("control code " + std::to_string(lead));
      Put(std::string(bytes.substr(i, length)));
      i += length;
    }
  }

  // Row `row` (from 1), trailing spaces removed.
  std::string Row(int row) const {
    std::string text;
    for (const std::string& cell : cells_[row - 1]) text += cell;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

  std::vector<std::string> faults;
  int bells = 0;
  // As the last ?25 sequence left it.
  bool cursor_visible = true;

 private:
  std::size_t Sequence(std::string_view bytes, std::size_t at) {
    // A character set chosen (ESC ( B): nothing to show.
    if (at + 1 < bytes.size() && bytes[at + 1] == '(') return at + 3;
    std::size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
      ++end;
    std::string_view body = bytes.substr(at + 2, end - at - 2);
    char final = end < bytes.size() ? bytes[end] : '?';
    if (final == 'H') {
      int r = 1, c = 1;
      if (!body.empty())
        std::sscanf(std::string(body).c_str(), "%d;%d", &r, &c);
      if (r < 1 || r > static_cast<int>(cells_.size()) || c < 1 ||
          c > columns_) {
        faults.push_back("cursor placed at " + std::string(body));
      }
      row_ = r;
      column_ = c;
    } else if (final == 'r') {
      int top = 1, bottom = static_cast<int>(cells_.size());
      if (!body.empty())
        std::sscanf(std::string(body).c_str(), "%d;%d", &top, &bottom);
      if (top < 1 || top >= bottom ||
          bottom > static_cast<int>(cells_.size())) {
        faults.push_back("scroll region " + std::string(body));
      }
      top_ = top;
      bottom_ = bottom;
      row_ = 1;
      column_ = 1;
    } else if (body == "?25" && (final == 'l' || final == 'h')) {
      cursor_visible = final == 'h';
    } else if (final == 'J' && body == "2") {
      for (auto& row : cells_) row.assign(columns_, " ");
    } else if (final != 'm' && final != 'l' && final != 'h') {
      faults.push_back("sequence " + std::string(body) + final);
    }
    return end + 1;
  }

  // CR to column 1; LF one row down, scrolling the scroll region (the
  // whole grid unless a sequence set one) at its bottom.
  void LineControl(char control) {
    if (control == '\r') {
      column_ = 1;
    } else if (row_ == Bottom()) {
      cells_.erase(cells_.begin() + (top_ - 1));
      cells_.insert(cells_.begin() + (Bottom() - 1),
                    std::vector<std::string>(columns_, " "));
    } else if (row_ < static_cast<int>(cells_.size())) {
      ++row_;
    }
  }
  int Bottom() const {
    return bottom_ > 0 ? bottom_ : static_cast<int>(cells_.size());
  }

  void Put(const std::string& glyph) {
    if (column_ > columns_ || row_ > static_cast<int>(cells_.size())) {
      faults.push_back("text past the edge at row " + std::to_string(row_));
      return;
    }
    cells_[row_ - 1][column_ - 1] = glyph;
    ++column_;
  }

  int columns_;
  std::vector<std::vector<std::string>> cells_;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int bottom_ = 0;  // 0: the last row
};

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_TERMINAL_GRID_H_
