#include "screen/ansi_painter.h"

#include <utility>

#include "runtime/cp437.h"

namespace kestrix {
namespace {

// DOS colours count blue, green, red from bit 0; ANSI counts red first.
int AnsiColour(int dos) { return (dos & 1) << 2 | (dos & 2) | (dos & 4) >> 2; }

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

void AnsiPainter::Resize(int rows, int columns) {
  rows_ = rows > 0 ? rows : kRows;
  columns_ = columns > 0 ? columns : kColumns;
  cleared_ = false;
  drawn_valid_ = false;
}

std::string AnsiPainter::Sgr(unsigned char attribute) const {
  bool blink = attribute & 0x80;
  if (!style_.colour) return blink ? "\x1b[0;5m" : "\x1b[0m";
  int foreground = attribute & 15;
  int background = attribute >> 4 & 7;
  std::string out = "\x1b[0;";
  if (blink) out += "5;";
  out += std::to_string((foreground >= 8 ? 90 : 30) + AnsiColour(foreground));
  out += ';';
  out += std::to_string(40 + AnsiColour(background));
  out += 'm';
  return out;
}

std::string AnsiPainter::Paint(const Screen& screen) {
  std::string out;
  if (!cleared_) {
    out += style_.hide_cursor + "\x1b[0m\x1b[H\x1b[2J";
    cleared_ = true;
  } else if (!drawn_valid_) {
    // Every cell is drawn again over what is there, row by row: clearing
    // first would leave the rows blank meanwhile on a slow line.
    out += style_.hide_cursor;
  }
  int rows = VisibleRows();
  int columns = VisibleColumns();
  int at_row = 0;
  int at_column = 0;
  // Without colours, cells that differ only in colour need no new
  // sequence.
  std::string sgr;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& drawn = drawn_[row - 1][column - 1];
      if (drawn_valid_ && drawn == cell) continue;
      if (row != at_row || column != at_column) out += CursorTo(row, column);
      if (std::string wanted = Sgr(cell.attribute); wanted != sgr) {
        out += wanted;
        sgr = std::move(wanted);
      }
      out +=
          style_.utf8 ? Cp437Glyph(cell.character) : AsciiGlyph(cell.character);
      drawn = cell;
      at_row = row;
      // The terminal's own pending wrap at its last column is never relied
      // on.
      at_column = column < columns ? column + 1 : 0;
    }
  }
  drawn_valid_ = true;
  return out;
}

std::string AnsiPainter::PlaceCursor(const Screen& screen) const {
  int row = screen.Row() < VisibleRows() ? screen.Row() : VisibleRows();
  int column =
      screen.Column() < VisibleColumns() ? screen.Column() : VisibleColumns();
  return CursorTo(row, column);
}

}  // namespace kestrix
