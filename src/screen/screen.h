// The 80x25 colour text screen the program writes to: cells of a code page
// 437 character and an attribute byte, the cursor with its pending wrap, and
// the text window inside which printing scrolls.
#ifndef KESTRIX_SCREEN_SCREEN_H_
#define KESTRIX_SCREEN_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrix {

class Console;
struct ProgramTerminal;

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// The colours the program draws in, by their numbers for SetColour.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
// Added to a foreground, makes it blink.
inline constexpr int kBlinking = 16;
// The colour of text between messages.
inline constexpr int kPlainColour = kLightGrey;

struct Cell {
  unsigned char character = ' ';
  unsigned char attribute = kBlack << 4 | kLightGrey;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  explicit Screen(Console& console) : console_(console) {}

  // Foreground 0 to 31 (16 and up blink), background 0 to 15 (8 and up are
  // 0 to 7); error 5 beyond, and nothing changes.
  void SetColour(int foreground);
  void SetColour(int foreground, int background);
  void ClearScreen();
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  void PrintNumber(std::int64_t n);
  // The row must lie in the text window (25 always may), the column in 1 to
  // 80; error 5 otherwise.
  void Locate(int row, int column);
  int CursorRow() const;
  void SetTextWindow(int top, int bottom);
  void ResetTextWindow();

  void Bell();
  void Tone(int frequency, int ticks);
  void Wait(int seconds);
  // Shows the user the screen as it stands.
  void Present();
  // Answers a resize, or a continue after a stop, at once; cheap otherwise.
  void Refresh();
  // Another program had the terminal: what the user sees may be anything.
  void Redraw();
  // The terminal in the user's own modes while another program runs.
  void LendConsole();
  void ReclaimConsole();
  // The program the terminal is lent to has stopped: the run stops with it
  // until continued (on POSIX; nothing elsewhere).
  void StopWithProgram();
  // The terminal of the program's own, and its process group
  // (Console::TakeProgramTerminal and ProgramStarted).
  bool TakeProgramTerminal(ProgramTerminal& terminal);
  void ProgramStarted(int group);

  // What another program writes to the console, shown the way the original
  // console shows it: each character at the cursor into its cell, keeping
  // the cell's colour; past column 80 on to the next row; CR to column 1,
  // LF one row down, BS one column back, BEL rings, TAB on to the next
  // multiple of 8 columns; other control codes as their glyphs. Below row 25
  // the whole screen scrolls, whatever the text window, the new bottom row
  // taking the colour of the cell under the cursor.
  void ShowProgramOutput(std::string_view bytes);
  // The cursor below the text window, where another program may leave it.
  bool CursorBelowWindow() const { return row_ > bottom_; }

  const Cell& At(int row, int column) const {
    return cells_[row - 1][column - 1];
  }
  int Row() const { return row_; }
  // The column of the next character; 81 while a wrap is pending.
  int Column() const { return column_; }
  unsigned char Attribute() const;
  // The text window's rows.
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // The screen as text, in UTF-8: 25 lines ended by LF, trailing spaces
  // removed.
  std::string Dump() const;
  // One row's attributes as runs: "1Fx36 17x44" is 36 cells of 0x1F, then
  // 44 of 0x17.
  std::string AttributeRuns(int row) const;

 private:
  void NextRow();
  void ScrollWindow();
  void NextConsoleRow();

  Console& console_;
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int foreground_ = kLightGrey;
  int background_ = kBlack;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int bottom_ = 24;
};

// Places a message: Locate, SetColour(colour), PrintText with no line end,
// SetColour(colour_after).
void ShowAt(Screen& screen, int row, int column, std::string_view text,
            int colour, int colour_after);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_SCREEN_H_
