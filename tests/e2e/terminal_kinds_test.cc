// Runs on a pseudo terminal of the kinds users have: a dumb one, one
// without colours, one in a locale that is not UTF-8, one smaller than the
// screen. The bytes drawn are compared as they arrive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "terminal_grid.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

const char kImage[] =
    "VOLUME\nTITLE First title\nFILE A.TXT 10 01-01-90 01:00 AM\n"
    "VOLUME\nTITLE Second\nFILE B.TXT 20 01-01-90 01:00 PM\n";

const std::string kBannerTop =
    std::string(20, ' ') + " ╔═════════════════════════════════╗";

// A run of `kestrix t` on a terminal of the size, with the environment
// given; the locale is UTF-8 unless the environment says otherwise.
ChildResult OnTerminal(int rows, int columns,
                       const std::vector<std::string>& environment) {
  ChildOptions options;
  options.environment = {"TAPE=tape.img", "TERM=xterm", "LC_ALL=C.UTF-8",
                         "NO_COLOR="};
  options.environment.insert(options.environment.end(), environment.begin(),
                             environment.end());
  return RunChild({BinDir() + "/pty_run", std::to_string(rows),
                   std::to_string(columns), BinDir() + "/kestrix", "t"},
                  options);
}

// The final screen a run writes into a pipe.
std::string Transcript() { return Kestrix({"t"}).out; }

// (ESC ( B, the character set chosen again, comes with xterm's reset.)
std::string WithoutColourSequences(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\(B|\x1b\\[[0-9;]*m");
  return std::regex_replace(bytes, kSgr, "");
}

std::vector<std::string> ColourSequences(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\[[0-9;]*m");
  std::vector<std::string> found;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), kSgr), end;
       it != end; ++it) {
    found.push_back(it->str());
  }
  return found;
}

// The closing tone still reaches the terminal, as the bell character just
// before the transcript.
TEST(TerminalKindsTest, TerminalThatCannotPlaceTheCursorGetsTheTranscript) {
  ScratchDir scratch;
  fs::create_directories("terminfo/k");
  // A described terminal with no string capabilities at all: legacy magic,
  // a name of 8 bytes, no booleans, numbers or strings.
  WriteFile(
      "terminfo/k/kestrix-tty",
      std::string("\x1a\x01\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12) +
          std::string("kx-tty|\0", 8));
  WriteFile("tape.img", kImage);
  std::string transcript = Transcript();
  ASSERT_EQ(ScreenRows(transcript).size(), 25u);
  struct Case {
    std::vector<std::string> environment;
  } cases[] = {
      {{"TERM=dumb"}},
      {{"TERM="}},
      {{"TERM=kestrix-tty", "TERMINFO=" + scratch.path() + "/terminfo"}},
  };
  for (const Case& c : cases) {
    ChildResult run = OnTerminal(25, 80, c.environment);
    EXPECT_EQ(run.status, 0) << c.environment[0];
    EXPECT_EQ(run.out, "\a" + transcript) << c.environment[0];
  }
}

TEST(TerminalKindsTest, TerminalThatCannotPlaceTheCursorHearsTheBell) {
  ScratchDir scratch;
  // The usage message: the bell, then the transcript with the message.
  ChildOptions options;
  options.environment = {"TERM=dumb", "LC_ALL=C.UTF-8"};
  ChildResult run = RunChild(
      {BinDir() + "/pty_run", "25", "80", BinDir() + "/kestrix"}, options);
  EXPECT_EQ(run.status, 2);
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.substr(0, 2), "\a ");
  EXPECT_EQ(run.out.find('\a', 1), std::string::npos);
  EXPECT_NE(run.out.find("Syntax:  KESTRIX TapeName"), std::string::npos);
}

// The parameters of every SGR sequence in the bytes.
std::vector<int> SgrParameters(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  std::vector<int> found;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), kSgr), end;
       it != end; ++it) {
    std::string parameters = (*it)[1];
    for (std::size_t at = 0; at < parameters.size();) {
      std::size_t semicolon = parameters.find(';', at);
      if (semicolon == std::string::npos) semicolon = parameters.size();
      if (semicolon > at) {
        found.push_back(std::stoi(parameters.substr(at, semicolon - at)));
      }
      at = semicolon + 1;
    }
  }
  return found;
}

bool HasParameterBetween(const std::string& bytes, int low, int high) {
  for (int parameter : SgrParameters(bytes)) {
    if (parameter >= low && parameter <= high) return true;
  }
  return false;
}

// Every sequence is the one the terminal's description gives: a VT52 gets
// no ANSI sequence at all, an 8-colour terminal its bright colours as bold
// (never the codes 90 to 107), one of 16 colours and more the bright codes,
// and only a terminal described with a way to hide the cursor hides it.
TEST(TerminalKindsTest, TerminalDescriptionGivesEverySequence) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  const std::string kHide = "\x1b[?25l";
  struct Case {
    const char* type;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    bool bright_codes;
    bool colour_codes;
  } cases[] = {
      {"vt52", {"\x1bY&  Working on Volume 1"}, {"\x1b["}, false, false},
      {"ansi", {"\x1b[1m\x1b[37m\x1b[44m"}, {kHide}, false, true},
      {"vt100", {"\x1b[7;1H"}, {kHide}, false, false},
      {"xterm",
       {kHide, "\x1b[?12l\x1b[?25h", "\x1b(B\x1b[m\x1b[1m\x1b[37m\x1b[44m"},
       {},
       false,
       true},
      {"xterm-256color", {"\x1b(B\x1b[m\x1b[97m\x1b[44m"}, {}, true, true},
  };
  for (const Case& c : cases) {
    ChildResult run = OnTerminal(25, 80, {std::string("TERM=") + c.type});
    EXPECT_EQ(run.status, 0) << c.type;
    for (const std::string& bytes : c.present) {
      EXPECT_NE(run.out.find(bytes), std::string::npos) << c.type;
    }
    for (const std::string& bytes : c.absent) {
      EXPECT_EQ(run.out.find(bytes), std::string::npos) << c.type;
    }
    EXPECT_EQ(HasParameterBetween(run.out, 90, 107), c.bright_codes) << c.type;
    EXPECT_EQ(HasParameterBetween(run.out, 30, 47), c.colour_codes) << c.type;
    EXPECT_EQ(ReadFile("T.FIL"),
              "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"
              "T,2,\\,B.TXT,01-01-90  ,01:00,PM,20\r\n")
        << c.type;
  }
}

TEST(TerminalKindsTest, NoColorDrawsTheSameWithoutColours) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  ChildResult coloured = OnTerminal(25, 80, {});
  ChildResult plain = OnTerminal(25, 80, {"NO_COLOR=1"});
  EXPECT_EQ(coloured.status, 0);
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(coloured.out.find("\x1b[5m\x1b[37m\x1b[44m Working on Volume 1"),
            std::string::npos);
  EXPECT_NE(plain.out.find("\x1b(B\x1b[m\x1b[5m Working on Volume 1"),
            std::string::npos);
  for (const std::string& sequence : ColourSequences(plain.out)) {
    EXPECT_TRUE(sequence == "\x1b[m" || sequence == "\x1b[5m") << sequence;
  }
  EXPECT_EQ(WithoutColourSequences(plain.out),
            WithoutColourSequences(coloured.out));
  EXPECT_NE(plain.out.find(kBannerTop.substr(20)), std::string::npos);
}

// What the tape program writes goes to a terminal of the run's own and is
// drawn into the screen: the sequences that would switch the user's
// terminal to its alternate screen or to mouse reporting never reach it,
// they show as their glyphs, and the program's terminal is 80x25.
TEST(TerminalKindsTest, TapeProgramsSequencesNeverReachTheTerminal) {
  ScratchDir scratch;
  WriteNativeFakeTape({"stderr \\r\\n\\033[?1049h\\033[?1000h",
                       "stdout Error 45: Volume not found.\\r\\n"});
  ChildOptions environment;
  environment.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "NO_COLOR="};
  ChildOptions options = InScratch(scratch, environment);
  ChildResult run = RunChild(
      {BinDir() + "/pty_run", "25", "80", BinDir() + "/kestrix", "t"}, options);
  EXPECT_EQ(run.status, 0);
  for (const char* sequence : {"\x1b[?1049h", "\x1b[?1000h", "\x1b[?1049l"}) {
    EXPECT_EQ(run.out.find(sequence), std::string::npos) << sequence + 1;
  }
  TerminalGrid grid(25, 80);
  grid.Feed(run.out);
  EXPECT_EQ(grid.faults, std::vector<std::string>{});
  EXPECT_EQ(grid.Row(7), " Working on Volume 1    End of Tape...");
  EXPECT_EQ(grid.Row(8), "←[?1049h←[?1000h");
}

// On its own terminal too the tape program's text is read in the locale's
// encoding. (pty_run's terminal is raw, and so is the program's, which
// takes the user's modes: line feeds are tried in tmux.)
TEST(TerminalKindsTest, TapeProgramsTextOnItsTerminal) {
  struct Case {
    const char* what;
    std::string text;               // escapes for the fake tape program
    std::vector<std::string> rows;  // from row 8
  } cases[] = {
      {"UTF-8",
       "caf\\303\\251 \\342\\225\\224 \\342\\202\\254\\r\\n",
       {"café ╔ ?"}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape(
        {"stderr \\r\\n" + c.text, "stdout Error 45: Volume not found.\\r\\n"});
    ChildOptions environment;
    environment.environment = {"TERM=xterm", "LC_ALL=C.UTF-8", "NO_COLOR="};
    ChildOptions options = InScratch(scratch, environment);
    ChildResult run = RunChild(
        {BinDir() + "/pty_run", "25", "80", BinDir() + "/kestrix", "t"},
        options);
    EXPECT_EQ(run.status, 0) << c.what;
    TerminalGrid grid(25, 80);
    grid.Feed(run.out);
    EXPECT_EQ(grid.faults, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(grid.Row(7), " Working on Volume 1    End of Tape...") << c.what;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(grid.Row(8 + static_cast<int>(i)), c.rows[i]) << c.what;
    }
    EXPECT_EQ(grid.Row(8 + static_cast<int>(c.rows.size())), "") << c.what;
  }
}

// The user's terminal is opened once a run, however many volumes it has.
TEST(TerminalKindsTest, TerminalOpenedOnceARun) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  std::string asan =
      std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // (A shim built without the sanitizers, preloaded into a run built with
  // them.)
  asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
  ChildResult run = OnTerminal(
      25, 80,
      {"LD_PRELOAD=" + BinDir() + "/libtty_opens.so",
       "KESTRIX_TTY_OPENS=" + (fs::current_path() / "opens").string(),
       "ASAN_OPTIONS=" + asan});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("T.FIL"),
            "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"
            "T,2,\\,B.TXT,01-01-90  ,01:00,PM,20\r\n");
  EXPECT_EQ(ReadFile("opens"), "/dev/tty\n");
}

TEST(TerminalKindsTest, LocaleThatIsNotUtf8GetsAscii) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  ChildResult run = OnTerminal(25, 80, {"LC_ALL=C"});
  EXPECT_EQ(run.status, 0);
  for (char c : run.out) {
    ASSERT_LT(static_cast<unsigned char>(c), 128u) << "a byte above 127";
  }
  TerminalGrid grid(25, 80);
  grid.Feed(run.out);
  EXPECT_EQ(grid.faults, std::vector<std::string>{});
  std::string indent(20, ' ');
  EXPECT_EQ(grid.Row(1), indent + " +=================================+");
  EXPECT_EQ(grid.Row(2), indent + " | Kestrix Ver 1.1a Tape Catalogue |");
  EXPECT_EQ(grid.Row(5), indent + " +=================================+");
  EXPECT_EQ(grid.Row(7), " Working on Volume 1    First title");
  // The catalogue is written as always.
  EXPECT_EQ(ReadFile("T.FIL"),
            "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"
            "T,2,\\,B.TXT,01-01-90  ,01:00,PM,20\r\n");
}

TEST(TerminalKindsTest, SmallTerminalShowsThePartThatFits) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  std::vector<std::string> whole = ScreenRows(Transcript());
  ASSERT_EQ(whole.size(), 25u);
  for (auto [rows, columns] :
       {std::pair{20, 60}, {25, 80}, {10, 30}, {24, 80}, {30, 90}}) {
    ChildResult run = OnTerminal(rows, columns, {});
    EXPECT_EQ(run.status, 0);
    TerminalGrid grid(rows, columns);
    grid.Feed(run.out);
    EXPECT_EQ(grid.faults, std::vector<std::string>{})
        << rows << "x" << columns;
    // Short of 25 rows the shell's prompt would land on a drawn row: the
    // run ends with the cursor on a line of its own below the screen,
    // which moves up one. Otherwise it stays on row 24.
    bool below = rows < 25;
    EXPECT_EQ(grid.CursorRow(), below ? rows : 24) << rows << "x" << columns;
    EXPECT_EQ(grid.CursorColumn(), 1) << rows << "x" << columns;
    if (below) {
      EXPECT_EQ(grid.Row(rows), "") << rows << "x" << columns;
    }
    for (int row = 1; row <= std::min(rows, 25) - below; ++row) {
      int shown = row + below;
      // The transcript's row cut at the terminal's width.
      std::string expected;
      int cells = 0;
      for (std::size_t i = 0; i < whole[shown - 1].size() && cells < columns;
           ++cells) {
        unsigned char lead = static_cast<unsigned char>(whole[shown - 1][i]);
        std::size_t length = lead < 0x80   ? 1
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                                           : 4;
        expected += whole[shown - 1].substr(i, length);
        i += length;
      }
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(grid.Row(row), expected)
          << rows << "x" << columns << " row " << row;
    }
  }
}

}  // namespace
}  // namespace kestrix
