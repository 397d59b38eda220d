/*
 * Drives a Screen over a RecordingConsole and checks text, colours, cursor and recorded console
 * events. Apart from the wait test, each test calls StartLikeTheProgram, which leaves the banner
 * on top and a text window from row 7 to row 22. Rows gives the text and AttributeRuns the
 * colours, as runs of a hexadecimal attribute and a cell count: 17x80 is a whole row of 7 on 1.
 * Printed text scrolls inside the window, while ShowProgramOutput can run past it and scroll the
 * whole screen.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "recording_console.h"
#include "run_error_matchers.h"
#include "screen/banner.h"

namespace kestrix {
namespace {

// Screen rows count from 1 and the vector from 0, so row 7 is rows[6]. The expected texts carry no
// blanks at the end of a row.
std::vector<std::string> Rows(const Screen& screen) {
  std::vector<std::string> rows;
  std::istringstream dump(screen.Dump());
  for (std::string row; std::getline(dump, row);) rows.push_back(row);
  return rows;
}

class ScreenTest : public ::testing::Test {
 protected:
  // The screen as the program starts it: colour 7 on 1, cleared, banner,
  // text window from the row after it to row 22.
  void StartLikeTheProgram() {
    screen_.SetColour(7, 1);
    // The colour is set first because the cleared cells take it: the rows below the banner are
    // expected as 17x80.
    screen_.ClearScreen();
    DrawBanner(screen_);
    // The window's top comes from where the banner left the cursor, so the banner has to be drawn
    // before the window is set.
    start_row_ = screen_.CursorRow();
    screen_.SetTextWindow(start_row_, 22);
    screen_.SetColour(7, 1);
  }

  // One volume's status line as the volume loop shows it.
  void ShowVolume(int volume, const std::string& outcome, int colour) {
    std::string status = " Working on Volume " + std::to_string(volume);
    // The row is taken before anything is printed, so that both ShowAt calls come back to the line
    // where the status began.
    int row = screen_.CursorRow();
    screen_.SetColour(23);
    screen_.PrintText(status);
    screen_.SetColour(7);
    // The same text goes over the blinking status in steady 7. The last argument is the colour
    // left in force afterwards.
    ShowAt(screen_, row, 1, status, 7, 7);
    // From column 25 there are 56 cells up to column 80; a longer outcome moves to the next row.
    ShowAt(screen_, row, 25, outcome, colour, 7);
    screen_.PrintLine("");
  }

  // Members are initialised in the order they are declared, so the console must stand before the
  // screen built on it.
  RecordingConsole console_;
  Screen screen_{console_};
  int start_row_ = 0;
};

TEST_F(ScreenTest, BannerIsFramedAndTheWindowStartsBelowIt) {
  StartLikeTheProgram();
  std::vector<std::string> rows = Rows(screen_);
  ASSERT_EQ(rows.size(), 25u);
  const std::string indent(20, ' ');
  EXPECT_EQ(rows[0], indent + " ╔═════════════════════════════════╗");
  EXPECT_EQ(rows[1], indent + " ║ Kestrix Ver 1.1a Tape Catalogue ║");
  EXPECT_EQ(rows[2], indent + " ║    for Colorado Tape Backup     ║");
  EXPECT_EQ(rows[3], indent + " ║        February 14, 1994        ║");
  EXPECT_EQ(rows[4], indent + " ╚═════════════════════════════════╝");
  for (int row = 6; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << row;
  for (int row = 1; row <= 5; ++row) {
    // Twenty blanks of indent, one more blank and a frame 35 wide make 56 cells; the other 24 keep
    // 7 on 1.
    EXPECT_EQ(screen_.AttributeRuns(row), "1Fx56 17x24") << row;
    EXPECT_EQ(screen_.At(row, 56).character, row == 1   ? 0xBB
                                             : row == 5 ? 0xBC
                                                        : 0xBA);
  }
  for (int row = 6; row <= 25; ++row) {
    EXPECT_EQ(screen_.AttributeRuns(row), "17x80") << row;
  }
  EXPECT_EQ(start_row_, 7);
  EXPECT_EQ(screen_.Row(), 7);
  EXPECT_EQ(screen_.Column(), 1);
  EXPECT_EQ(BannerTail().size(), 14u);
}

TEST_F(ScreenTest, StatusLinesScrollInsideTheWindowOnly) {
  StartLikeTheProgram();
  screen_.Locate(25, 1);
  screen_.PrintText("row 25 stays");
  screen_.Locate(7, 1);
  // The window has 16 rows, so volumes 1 to 15 fill rows 7 to 21 and volume 16 is written on row
  // 22. The line ends of volumes 16, 17 and 18 each scroll by one row, which leaves volume 4 on
  // row 7 and volume 18 on row 21.
  for (int volume = 1; volume <= 18; ++volume) ShowVolume(volume, "Title", 14);
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[1],
            std::string(20, ' ') + " ║ Kestrix Ver 1.1a Tape Catalogue ║");
  EXPECT_EQ(rows[5], "");
  for (int row = 7; row <= 21; ++row) {
    int volume = row - 7 + 4;
    std::string status = " Working on Volume " + std::to_string(volume);
    EXPECT_EQ(rows[row - 1],
              status + std::string(24 - status.size(), ' ') + "Title")
        << row;
    EXPECT_EQ(screen_.AttributeRuns(row), "17x24 1Ex5 17x51") << row;
  }
  EXPECT_EQ(rows[21], "");  // the row the next volume would use
  EXPECT_EQ(rows[22], "");
  EXPECT_EQ(rows[24], "row 25 stays");
  EXPECT_EQ(screen_.Row(), 22);
}

TEST_F(ScreenTest, TitleOf57CharactersGoesBelowTheStatusRow) {
  StartLikeTheProgram();
  // One character more than the 56 cells right of column 24, so the whole title goes to row 8 and
  // the next status to row 9.
  std::string title(57, 'T');
  ShowVolume(1, title, 14);
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[6], " Working on Volume 1");
  EXPECT_EQ(rows[7], title);
  EXPECT_EQ(screen_.AttributeRuns(8), "1Ex57 17x23");
  EXPECT_EQ(screen_.Row(), 9);
  EXPECT_EQ(screen_.Column(), 1);

  std::string fits(56, 'F');
  ShowVolume(2, fits, 14);
  EXPECT_EQ(Rows(screen_)[8], " Working on Volume 2    " + fits);
  // The title ended exactly in column 80 of row 9, and the line end after it still moves down just
  // one row.
  EXPECT_EQ(screen_.Row(), 10);
}

TEST_F(ScreenTest, PendingWrapAtColumn80) {
  StartLikeTheProgram();
  screen_.PrintText(std::string(80, 'x'));
  EXPECT_EQ(screen_.Row(), 7);
  // Column 81 marks a full row whose wrap is still to come: Row stays at 7, while CursorRow
  // already tells the row the next character will use.
  EXPECT_EQ(screen_.Column(), 81);
  EXPECT_EQ(screen_.CursorRow(), 8);
  screen_.PrintLine("");
  EXPECT_EQ(screen_.Row(), 8);  // one row only
  EXPECT_EQ(screen_.Column(), 1);

  screen_.Locate(22, 1);
  screen_.PrintText(std::string(80, 'y'));
  EXPECT_EQ(screen_.CursorRow(), 22);  // the bottom row: scrolling comes next
  // This character carries out the pending wrap: the window scrolls, the row of y moves from 22 to
  // 21 and z lands on 22.
  screen_.PrintText("z");
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[20], std::string(80, 'y'));
  EXPECT_EQ(rows[21], "z");
}

TEST_F(ScreenTest, TextLongerThanTheRestOfTheRowStartsANewRow) {
  StartLikeTheProgram();
  screen_.PrintText("abc");
  // 3 + 78 = 81 is one cell too many, so the text is not split but starts whole on row 8.
  screen_.PrintText(std::string(78, 'q'));
  std::vector<std::string> rows = Rows(screen_);
  EXPECT_EQ(rows[6], "abc");
  EXPECT_EQ(rows[7], std::string(78, 'q'));
  screen_.PrintText(std::string(2, 'r'));  // fits exactly: no new row
  EXPECT_EQ(Rows(screen_)[7], std::string(78, 'q') + "rr");
}

TEST_F(ScreenTest, PrintNumberHasSignPositionAndTrailingSpace) {
  StartLikeTheProgram();
  screen_.PrintText("[");
  screen_.PrintNumber(53);
  screen_.PrintNumber(-2);
  screen_.PrintText("]");
  // A number that is not negative has a blank in place of its sign, and each number is followed by
  // a blank.
  EXPECT_EQ(Rows(screen_)[6], "[ 53 -2 ]");
}

TEST_F(ScreenTest, SmallestNumberIsPrintedAsItsDigitsWithTheMinusSign) {
  StartLikeTheProgram();
  screen_.PrintText("[");
  // The size of this number, 9223372036854775808, is one more than the largest int64_t, so its
  // digits cannot be had by negating it in that type.
  screen_.PrintNumber(std::numeric_limits<std::int64_t>::min());
  screen_.PrintNumber(std::numeric_limits<std::int64_t>::max());
  screen_.PrintText("]");
  EXPECT_EQ(Rows(screen_)[6], "[-9223372036854775808  9223372036854775807 ]");
}

TEST_F(ScreenTest, BlinkingForegroundKeepsTheBackground) {
  StartLikeTheProgram();
  screen_.SetColour(23);
  screen_.PrintText("b");
  screen_.SetColour(7);
  screen_.PrintText("s");
  // 23 is 16 + 7: the 16 becomes the blink bit 80, and with background 1 and foreground 7 that
  // makes 97.
  EXPECT_EQ(screen_.AttributeRuns(7), "97x1 17x79");
  screen_.SetColour(14, 9);  // backgrounds 8 to 15 are 0 to 7
  // Background 9 counts as 9 - 8 = 1 and does not set the blink bit.
  EXPECT_EQ(screen_.Attribute(), 0x1E);
}

TEST_F(ScreenTest, OutOfRangeIsIllegalFunctionCallAndChangesNothing) {
  StartLikeTheProgram();
  struct Case {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"foreground 32", [&] { screen_.SetColour(32); }},
      {"foreground -1", [&] { screen_.SetColour(-1, 1); }},
      {"background 16", [&] { screen_.SetColour(7, 16); }},
      {"row above the window", [&] { screen_.Locate(6, 1); }},
      {"row below the window", [&] { screen_.Locate(23, 1); }},
      {"column 0", [&] { screen_.Locate(7, 0); }},
      {"column 81", [&] { screen_.Locate(7, 81); }},
      {"window top 0", [&] { screen_.SetTextWindow(0, 22); }},
      {"window upside down", [&] { screen_.SetTextWindow(10, 9); }},
      {"window bottom 26", [&] { screen_.SetTextWindow(7, 26); }},
  };
  // A place away from the window's start, so that a failing step which sent the cursor home would
  // show.
  screen_.Locate(9, 5);
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy(c.step), 5) << c.what;
    EXPECT_EQ(screen_.Attribute(), 0x17) << c.what;
    EXPECT_EQ(screen_.Row(), 9) << c.what;
    EXPECT_EQ(screen_.Column(), 5) << c.what;
  }
  // Row 25 may be used although it lies outside the window, unlike row 23 in the table.
  EXPECT_EQ(ErrorRaisedBy([&] { screen_.Locate(25, 80); }), 0);
}

TEST_F(ScreenTest, WaitOfTwoSecondsIs36Ticks) {
  // The expected counts follow 18.2 ticks a second: 2 seconds give 36.4, taken as 36, and 10 give
  // 182.
  screen_.Wait(2);
  screen_.Wait(10);
  screen_.Bell();
  screen_.Tone(1000, 2);
  EXPECT_EQ(console_.events, (std::vector<std::string>{"wait 36", "wait 182",
                                                       "bell", "tone 1000 2"}));
}

// Another program's console output: characters into the cells at the
// cursor, keeping each cell's colour, with the console's own moves.
TEST_F(ScreenTest, ProgramOutputIsWrittenTheWayTheConsoleShowsIt) {
  struct Case {
    const char* what;
    // In the backspace case C replaces B, three steps back stop at column 1, and D replaces A: DC
    // with the cursor in column 2. Tabs go to columns 9, 17 and 25. The control codes are given
    // with their length, 8, because the last byte is a zero, which also takes a cell.
    std::string bytes;
    std::string row8;
    int row, column;  // the cursor after it
  } cases[] = {
      {"line end", "\r\nTape: ready\r\n", "Tape: ready", 9, 1},
      {"no line end", "\r\nTape: ready", "Tape: ready", 8, 12},
      {"line feed only keeps the column", "\r\nab\ncd", "ab", 9, 5},
      {"backspace", "\r\nAB\bC\b\b\bD", "DC", 8, 2},
      {"tab", "\r\nA\tB\t\tC", "A       B               C", 8, 26},
      {"control codes", std::string("\r\n\x01\x1b[1m\0", 8), "☺←[1m", 8, 7},
      {"past column 80", "\r\n" + std::string(81, 'x'), std::string(80, 'x'), 9,
       2},
      {"exactly 80", "\r\n" + std::string(80, 'y'), std::string(80, 'y'), 9, 1},
  };
  for (const Case& c : cases) {
    StartLikeTheProgram();
    screen_.SetColour(23);
    screen_.PrintText(" Working on Volume 1");
    screen_.SetColour(7);
    screen_.ShowProgramOutput(c.bytes);
    std::vector<std::string> rows = Rows(screen_);
    EXPECT_EQ(rows[6], " Working on Volume 1") << c.what;
    EXPECT_EQ(rows[7], c.row8) << c.what;
    EXPECT_EQ(screen_.Row(), c.row) << c.what;
    // After exactly 80 characters the cursor is already in column 1 of the next row; the pending
    // wrap of PrintText does not occur here.
    EXPECT_EQ(screen_.Column(), c.column) << c.what;
    // The cells keep the colours they had: the console writes characters.
    EXPECT_EQ(screen_.AttributeRuns(7), "97x20 17x60") << c.what;
    EXPECT_EQ(screen_.AttributeRuns(8), "17x80") << c.what;
  }
}

TEST_F(ScreenTest, ProgramOutputPastRow25ScrollsTheWholeScreen) {
  StartLikeTheProgram();
  screen_.Locate(25, 1);
  screen_.SetColour(14, 4);
  screen_.PrintText("bottom");
  screen_.SetColour(7, 1);
  screen_.Locate(7, 1);
  screen_.PrintText("status");
  std::string bytes = "\r\n";
  for (int line = 1; line <= 19; ++line) {
    bytes += "line " + std::to_string(line) + "\r\n";
  }
  screen_.ShowProgramOutput(bytes);
  std::vector<std::string> rows = Rows(screen_);
  // Two rows went off the top, the banner's first two with them.
  EXPECT_EQ(rows[0],
            std::string(20, ' ') + " ║    for Colorado Tape Backup     ║");
  EXPECT_EQ(rows[4], "status");
  EXPECT_EQ(rows[5], "line 1");
  EXPECT_EQ(rows[22], "line 18");
  EXPECT_EQ(rows[23], "line 19");
  EXPECT_EQ(rows[24], "");
  // "line 18" went over "bottom" keeping its colours; each new bottom row
  // took the colour of the cell under the cursor in column 1.
  EXPECT_EQ(screen_.AttributeRuns(23), "4Ex6 17x74");
  EXPECT_EQ(screen_.AttributeRuns(24), "4Ex80");
  EXPECT_EQ(screen_.AttributeRuns(25), "4Ex80");
  EXPECT_EQ(screen_.Row(), 25);
  EXPECT_EQ(screen_.Column(), 1);
  EXPECT_TRUE(screen_.CursorBelowWindow());
}

TEST_F(ScreenTest, BellInProgramOutputRings) {
  StartLikeTheProgram();
  screen_.ShowProgramOutput("a\ab");
  // The bell code reaches the console as an event and takes no cell, so a and b stand side by
  // side.
  EXPECT_EQ(console_.events, (std::vector<std::string>{"bell"}));
  EXPECT_EQ(Rows(screen_)[6], "ab");
}

}  // namespace
}  // namespace kestrix
