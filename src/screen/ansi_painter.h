// Draws the screen on a terminal that takes ANSI sequences: only the cells
// that changed since the last drawing, and only the part of the 80x25
// screen that fits the terminal, row by row, so that the terminal never
// wraps or scrolls.
#ifndef KESTRIX_SCREEN_ANSI_PAINTER_H_
#define KESTRIX_SCREEN_ANSI_PAINTER_H_

#include <array>
#include <string>

#include "screen/screen.h"

namespace kestrix {

struct PaintStyle {
  bool colour = true;  // false: no colour sequences, blinking only
  bool utf8 = true;    // false: ASCII only (AsciiGlyph)
  // The terminal's sequences that hide and show the cursor; empty for a
  // terminal that has none.
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
};

class AnsiPainter {
 public:
  explicit AnsiPainter(PaintStyle style) : style_(style) {}

  // The terminal's size in rows and columns; the next Paint clears it and
  // draws everything that fits.
  void Resize(int rows, int columns);
  // What the terminal shows may be anything: the next Paint draws every
  // cell again, over what is there.
  void Invalidate() { drawn_valid_ = false; }

  // The bytes that bring the terminal up to date with the screen. They hide
  // the cursor whenever they draw the whole screen.
  std::string Paint(const Screen& screen);
  // The bytes that put the cursor at the screen's cursor, or as near as the
  // terminal allows.
  std::string PlaceCursor(const Screen& screen) const;

  int VisibleRows() const { return rows_ < kRows ? rows_ : kRows; }
  int VisibleColumns() const {
    return columns_ < kColumns ? columns_ : kColumns;
  }

 private:
  std::string Sgr(unsigned char attribute) const;

  PaintStyle style_;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::array<std::array<Cell, kColumns>, kRows> drawn_{};
  bool cleared_ = false;
  bool drawn_valid_ = false;
};

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_ANSI_PAINTER_H_
