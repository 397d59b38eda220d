/*
 * Builds the bytes that bring a terminal in line with a Screen; sending them is left to the
 * caller. Paint compares the visible cells with drawn_, its record of what the terminal shows, and
 * updates that record as it builds the output, so its bytes have to be sent in full and in order.
 * After Resize the next Paint clears and draws everything, after Invalidate it draws everything
 * without clearing, and otherwise it may scroll first and then draws the differences. Paint leaves
 * the cursor wherever drawing ended, so PlaceCursor's bytes belong after it.
 */
#include "screen/ansi_painter.h"

#include <utility>

#include "runtime/cp437.h"

namespace kestrix {
namespace {

// DOS colours count blue, green, red from bit 0; ANSI counts red first.
int AnsiColour(int dos) { return (dos & 1) << 2 | (dos & 2) | (dos & 4) >> 2; }

}  // namespace

std::string AnsiCodes::CursorTo(int row, int column) const {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string AnsiCodes::Attribute(unsigned char attribute, bool colour) const {
  bool blink = attribute & 0x80;
  if (!colour) return blink ? "\x1b[0;5m" : "\x1b[0m";
  int foreground = attribute & 15;
  int background = attribute >> 4 & 7;
  // The leading 0 resets what came before, so a sequence never depends on the previous cell's.
  // With colour, attribute 0x1E has foreground 14 and background 1: 90 + 3 and 40 + 4 give
  // "0;93;44".
  std::string out = "\x1b[0;";
  if (blink) out += "5;";
  out += std::to_string((foreground >= 8 ? 90 : 30) + AnsiColour(foreground));
  out += ';';
  out += std::to_string(40 + AnsiColour(background));
  out += 'm';
  return out;
}

AnsiPainter::AnsiPainter(PaintStyle style) : style_(std::move(style)) {
  if (!style_.codes) style_.codes = std::make_shared<AnsiCodes>();
}

void AnsiPainter::Resize(int rows, int columns) {
  // A size of zero or less falls back to the full screen's.
  rows_ = rows > 0 ? rows : kRows;
  columns_ = columns > 0 ? columns : kColumns;
  cleared_ = false;
  drawn_valid_ = false;
}

std::string AnsiPainter::Sgr(unsigned char attribute) const {
  return style_.codes->Attribute(attribute, style_.colour);
}

std::string AnsiPainter::ScrollLikeTheWindow(const Screen& screen) {
  int top = screen.WindowTop();
  int bottom = screen.WindowBottom();
  int columns = VisibleColumns();
  // Gives up when the window's foot is off the terminal or the window has fewer than two rows.
  if (bottom > VisibleRows() || top >= bottom) return "";
  std::string region = style_.codes->ScrollRegion(top, bottom);
  std::string index = style_.codes->Index();
  if (region.empty() || index.empty()) return "";
  // Whether a row the terminal shows already holds what another row of the screen needs; a row of
  // unknown content never matches.
  auto same = [&](int drawn_row, int row) {
    if (!row_known_[drawn_row - 1]) return false;
    for (int column = 1; column <= columns; ++column) {
      if (!(drawn_[drawn_row - 1][column - 1] == screen.At(row, column))) {
        return false;
      }
    }
    return true;
  };
  // Rows already right without scrolling are what a shift has to beat. If ten different lines
  // moved up by one, shift 1 matches nine rows and shift 0 none.
  int unmoved = 0;
  for (int row = top; row <= bottom; ++row) unmoved += same(row, row);
  int best_shift = 0, best = unmoved;
  for (int shift = 1; shift < bottom - top + 1; ++shift) {
    int moved = 0;
    for (int row = top; row + shift <= bottom; ++row) {
      moved += same(row + shift, row);
    }
    // Strictly more, so that of equal shifts the smallest wins and the fewest index sequences are
    // sent.
    if (moved > best) {
      best = moved;
      best_shift = shift;
    }
  }
  // Worth it only when it spares more rows than its own sequences cost.
  if (best_shift == 0 || best - unmoved < 2) return "";
  // The index scrolls the band only from its bottom row, so the cursor goes there first.
  std::string out = region + style_.codes->CursorTo(bottom, 1);
  for (int i = 0; i < best_shift; ++i) out += index;
  // Uses rows_, not VisibleRows(), because the terminal may be taller than the screen and its
  // whole height must scroll again.
  out += style_.codes->ScrollRegion(1, rows_);
  // Repeats the scroll in the record. Going from the top down, each row is copied from one below
  // it that is not yet overwritten.
  for (int row = top; row <= bottom; ++row) {
    if (row + best_shift <= bottom) {
      drawn_[row - 1] = drawn_[row + best_shift - 1];
      row_known_[row - 1] = row_known_[row + best_shift - 1];
    } else {
      row_known_[row - 1] = false;
    }
  }
  return out;
}

std::string AnsiPainter::Paint(const Screen& screen) {
  std::string out;
  if (!cleared_) {
    out += style_.hide_cursor + style_.codes->Reset() + style_.codes->Clear();
    cleared_ = true;
  } else if (!drawn_valid_) {
    // Every cell is drawn again over what is there, row by row: clearing
    // first would leave the rows blank meanwhile on a slow line.
    out += style_.hide_cursor;
  } else {
    // Has to run before the loop below, which compares against the record as the scroll leaves it.
    out += ScrollLikeTheWindow(screen);
  }
  int rows = VisibleRows();
  int columns = VisibleColumns();
  // Row 0 matches no cell, so the first cell drawn always gets a CursorTo.
  int at_row = 0;
  int at_column = 0;
  // Without colours, cells that differ only in colour need no new
  // sequence.
  std::string sgr;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      Cell& drawn = drawn_[row - 1][column - 1];
      if (drawn_valid_ && row_known_[row - 1] && drawn == cell) continue;
      if (row != at_row || column != at_column) {
        out += style_.codes->CursorTo(row, column);
      }
      // sgr starts empty in each Paint, so nothing is assumed about the colours the terminal was
      // left with.
      if (std::string wanted = Sgr(cell.attribute); wanted != sgr) {
        out += wanted;
        sgr = std::move(wanted);
      }
      // The position kept below counts on each glyph moving the cursor by exactly one column.
      out +=
          style_.utf8 ? Cp437Glyph(cell.character) : AsciiGlyph(cell.character);
      drawn = cell;
      at_row = row;
      // The terminal's own pending wrap at its last column is never relied
      // on.
      at_column = column < columns ? column + 1 : 0;
    }
    row_known_[row - 1] = true;
  }
  drawn_valid_ = true;
  return out;
}

// Limits the position to the visible part: on a terminal of 20 rows, a cursor in row 25 is put in
// row 20.
std::string AnsiPainter::PlaceCursor(const Screen& screen) const {
  int row = screen.Row() < VisibleRows() ? screen.Row() : VisibleRows();
  int column =
      screen.Column() < VisibleColumns() ? screen.Column() : VisibleColumns();
  return style_.codes->CursorTo(row, column);
}

}  // namespace kestrix
