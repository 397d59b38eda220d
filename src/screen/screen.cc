/*
 * Keeps the screen as cells in memory: printing changes cells and cursor, and the console draws
 * them when Present hands it the screen. The program's own text scrolls inside the text window,
 * another program's output scrolls all 25 rows, and both move the same cursor. That cursor may
 * rest at column 81, so code that indexes a cell must wrap first.
 */
#include "screen/screen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/cp437.h"
#include "runtime/run_error.h"
#include "runtime/text.h"
#include "screen/console.h"

namespace kestrix {

void Screen::SetColour(int foreground) { SetColour(foreground, background_); }

void Screen::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    Raise(kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
}

unsigned char Screen::Attribute() const {
  // Foreground 30 on background 1 gives 0x80 | 0x10 | 14, which is 0x9E.
  int blink = foreground_ >= 16 ? 0x80 : 0;
  return static_cast<unsigned char>(blink | (background_ & 7) << 4 |
                                    (foreground_ & 15));
}

void Screen::ClearScreen() {
  Cell blank{' ', Attribute()};
  for (auto& row : cells_) row.fill(blank);
  row_ = 1;
  column_ = 1;
}

void Screen::PrintText(std::string_view text) {
  // Text too long for the rest of the row starts on a new one: from column 71 ten characters fit,
  // eleven move down. At column 1 a move would gain nothing, so long text simply wraps.
  if (text.size() > static_cast<std::size_t>(kColumns - column_ + 1) &&
      column_ != 1) {
    NextRow();
  }
  unsigned char attribute = Attribute();
  for (char c : text) {
    // Wrapping waits for the next character, so text ending in column 80 of the bottom row does
    // not scroll.
    if (column_ > kColumns) NextRow();
    cells_[row_ - 1][column_ - 1] = {static_cast<unsigned char>(c), attribute};
    ++column_;
  }
}

void Screen::PrintLine(std::string_view text) {
  PrintText(text);
  NextRow();
}

void Screen::PrintNumber(std::int64_t n) {
  // 5 prints as " 5 " and -5 as "-5 ".
  std::string piece = n < 0 ? "-" : " ";
  // The magnitude unsigned: the smallest number has no positive twin.
  std::uint64_t magnitude = static_cast<std::uint64_t>(n);
  if (n < 0) magnitude = 0 - magnitude;
  piece += std::to_string(magnitude);
  piece += ' ';
  PrintText(piece);
}

void Screen::Locate(int row, int column) {
  bool row_allowed = (row >= top_ && row <= bottom_) || row == kRows;
  if (!row_allowed || column < 1 || column > kColumns) {
    Raise(kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
}

int Screen::CursorRow() const {
  // A pending wrap counts as the next row: row 5, column 81 gives 6. On the bottom row it stays,
  // since the wrap will scroll instead.
  if (column_ > kColumns && row_ != bottom_) return row_ + 1;
  return row_;
}

void Screen::SetTextWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) Raise(kIllegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
}

void Screen::ResetTextWindow() { SetTextWindow(1, kRows); }

void Screen::NextRow() {
  column_ = 1;
  // Row 25 below the window also lands here, and the cursor returns to the window's bottom row.
  if (row_ >= bottom_) {
    ScrollWindow();
    row_ = bottom_;
  } else {
    ++row_;
  }
}

void Screen::ScrollWindow() {
  // Rows count from 1 and the array from 0, so cells_[row] is the row below.
  for (int row = top_; row < bottom_; ++row) cells_[row - 1] = cells_[row];
  cells_[bottom_ - 1].fill(Cell{' ', Attribute()});
}

void Screen::Bell() {
  // Drawn first, so the user sees the current screen when the bell rings.
  Present();
  console_.Bell();
}

void Screen::Tone(int frequency, int ticks) {
  Present();
  console_.Tone(frequency, ticks);
}

void Screen::Wait(int seconds) {
  Present();
  console_.Wait(TicksIn(seconds));
}

void Screen::Present() { console_.Present(*this); }

void Screen::Refresh() { console_.Refresh(*this); }

void Screen::Redraw() {
  console_.Overwritten();
  Present();
}

void Screen::LendConsole() { console_.Lend(); }

void Screen::ReclaimConsole() { console_.Reclaim(); }

void Screen::StopWithProgram() { console_.StopWithProgram(); }

bool Screen::TakeProgramTerminal(ProgramTerminal& terminal) {
  return console_.TakeProgramTerminal(terminal);
}

void Screen::ProgramStarted(int group) { console_.ProgramStarted(group); }

void Screen::ShowProgramOutput(std::string_view bytes) {
  constexpr char kBellChar = 7, kBackspace = 8, kTab = 9, kLineFeed = 10,
                 kCarriageReturn = 13;
  for (char c : bytes) {
    // The original console moves on at once after column 80; the cursor
    // this program leaves may still be waiting past it.
    if (column_ > kColumns) {
      // Reset before the move, because NextConsoleRow reads the cell under the cursor and column
      // 81 has none.
      column_ = 1;
      NextConsoleRow();
    }
    switch (c) {
      case kBellChar:
        Bell();
        break;
      case kBackspace:
        if (column_ > 1) --column_;
        break;
      case kTab:
        // Blanks at least one cell: column 3 goes to 9, and 9 goes to 17.
        do {
          cells_[row_ - 1][column_ - 1].character = ' ';
          ++column_;
        } while ((column_ - 1) % 8 != 0 && column_ <= kColumns);
        break;
      case kLineFeed:
        NextConsoleRow();
        break;
      case kCarriageReturn:
        column_ = 1;
        break;
      default:
        cells_[row_ - 1][column_ - 1].character = static_cast<unsigned char>(c);
        ++column_;
    }
  }
  // No wrap is left pending, so output split between calls lands where it would in one.
  if (column_ > kColumns) {
    column_ = 1;
    NextConsoleRow();
  }
}

void Screen::NextConsoleRow() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  unsigned char attribute = cells_[row_ - 1][column_ - 1].attribute;
  for (int row = 1; row < kRows; ++row) cells_[row - 1] = cells_[row];
  cells_[kRows - 1].fill(Cell{' ', attribute});
}

std::string Screen::Dump() const {
  std::string out;
  for (const auto& row : cells_) {
    std::string line;
    for (const Cell& cell : row) line += Cp437Glyph(cell.character);
    out += TrimRight(line);
    out += '\n';
  }
  return out;
}

std::string Screen::AttributeRuns(int row) const {
  std::string out;
  const auto& cells = cells_[row - 1];
  for (int start = 0; start < kColumns;) {
    int end = start;
    // The first comparison is of a cell with itself, so each run has at least one cell and the
    // loop advances.
    while (end < kColumns && cells[end].attribute == cells[start].attribute) {
      ++end;
    }
    char run[16];
    std::snprintf(run, sizeof run, "%s%02Xx%d", out.empty() ? "" : " ",
                  cells[start].attribute, end - start);
    out += run;
    start = end;
  }
  return out;
}

void ShowAt(Screen& screen, int row, int column, std::string_view text,
            int colour, int colour_after) {
  // Comes first, so a refused position leaves colours and cells as they were.
  screen.Locate(row, column);
  screen.SetColour(colour);
  screen.PrintText(text);
  screen.SetColour(colour_after);
}

}  // namespace kestrix
