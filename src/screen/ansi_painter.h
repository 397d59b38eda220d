// Draws the screen on a terminal that takes ANSI sequences: only the cells
// that changed since the last drawing, and only the part of the 80x25
// screen that fits the terminal, row by row, so that the terminal never
// wraps or scrolls.
#ifndef KESTRIX_SCREEN_ANSI_PAINTER_H_
#define KESTRIX_SCREEN_ANSI_PAINTER_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace kestrix {

// The usual ANSI sequences for colours and blinking off, and for the
// cursor hidden and shown: a terminal with no description of its own, and
// a Windows console, take them.
inline constexpr std::string_view kColoursOff = "\x1b[0m";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";

// The sequences a terminal is drawn with.
class TerminalCodes {
 public:
  virtual ~TerminalCodes() = default;
  // Rows and columns from 1.
  virtual std::string CursorTo(int row, int column) const = 0;
  // The colours and blinking of a cell's attribute byte, from a reset;
  // blinking alone when `colour` is false.
  virtual std::string Attribute(unsigned char attribute, bool colour) const = 0;
  // Colours and blinking off.
  virtual std::string Reset() const = 0;
  // The whole terminal blank, the cursor at its top left.
  virtual std::string Clear() const = 0;
  // Rows `top` to `bottom` as the band that scrolls, and the scroll of
  // that band by one row at its foot; empty for a terminal without them.
  virtual std::string ScrollRegion(int /*top*/, int /*bottom*/) const {
    return "";
  }
  virtual std::string Index() const { return ""; }
};

// The fixed ANSI sequences, for a terminal known to take them.
class AnsiCodes : public TerminalCodes {
 public:
  std::string CursorTo(int row, int column) const override;
  std::string Attribute(unsigned char attribute, bool colour) const override;
  std::string Reset() const override { return std::string(kColoursOff); }
  std::string Clear() const override { return "\x1b[H\x1b[2J"; }
};

struct PaintStyle {
  bool colour = true;  // false: no colour sequences, blinking only
  bool utf8 = true;    // false: ASCII only (AsciiGlyph)
  // The terminal's sequences that hide and show the cursor; empty for a
  // terminal that has none.
  std::string hide_cursor{kHideCursor};
  std::string show_cursor{kShowCursor};
  // None: AnsiCodes.
  std::shared_ptr<const TerminalCodes> codes = nullptr;
};

class AnsiPainter {
 public:
  explicit AnsiPainter(PaintStyle style);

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
  // Scrolls the terminal's copy of the screen's text window where that
  // saves drawing most of its rows again.
  std::string ScrollLikeTheWindow(const Screen& screen);

  PaintStyle style_;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::array<std::array<Cell, kColumns>, kRows> drawn_{};
  // False for a row whose drawn cells are not known (scrolled in).
  std::array<bool, kRows> row_known_{};
  bool cleared_ = false;
  bool drawn_valid_ = false;
};

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_ANSI_PAINTER_H_
