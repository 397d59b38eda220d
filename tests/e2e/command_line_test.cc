// What the program makes of the words it is given: words that are no
// switch, and on POSIX the characters of the user's locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const char kImage[] = "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n";

// The catalogue of kImage under the tape argument given.
std::string Record(const std::string& tape) {
  return tape + ",1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n";
}
std::string Header(const std::string& tape) {
  return tape + ",1,,,01-01-80  ,12:00,AM,,Only\r\n";
}
Files Catalogue(const std::string& name, const std::string& tape) {
  return {{name + ".FIL", Record(tape)}, {name + ".HED", Header(tape)}};
}

// A word that starts with no switch changes nothing of the run: the
// screen, the files and the status are those of the run without it. Once
// the screen is done, standard error names it, when nothing else failed.
TEST(CommandLineTest, WordsThatAreNoSwitchNamedAfterACleanRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> without;  // the same run without those words
    std::string err;
  } cases[] = {
      {{"t", "/x", "-s"}, {"t"}, "kestrix: /X -S: not switches; ignored\n"},
      {{"t", "/x"}, {"t"}, "kestrix: /X: not a switch; ignored\n"},
      {{"t", "keep", "/k"},
       {"t", "/k"},
       "kestrix: KEEP: not a switch; ignored\n"},
      // Only the switches' first two characters count; an empty word is
      // no word; /C is a switch too.
      {{"t", "", "/keep", "/dx", "/sm", "/v0"}, {"t", "/k", "/dx", "/s"}, ""},
      {{"t", "/c", "/x"}, {"t", "/c"}, "kestrix: /X: not a switch; ignored\n"},
      // Words after the sixth are not read at all.
      {{"t", "/m", "a", "b", "c", "d", "e"},
       {"t", "/m"},
       "kestrix: A B C D: not switches; ignored\n"},
      // A tab is part of the word; it is not written to the terminal.
      {{"t", "/x\ty"}, {"t"}, "kestrix: /X?Y: not a switch; ignored\n"},
      // The line stays within 79 columns.
      {{"t", std::string(30, 'a'), std::string(30, 'b')},
       {"t"},
       "kestrix: " + std::string(30, 'A') + " " + std::string(13, 'B') +
           "...: not switches; ignored\n"},
  };
  for (const Case& c : cases) {
    std::string what = c.arguments[1];
    ChildResult plain;
    Files plain_files;
    {
      ScratchDir scratch;
      WriteFile("tape.img", kImage);
      plain = Kestrix(c.without, InScratch(scratch));
      plain_files = FilesLeft(scratch);
    }
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix(c.arguments, InScratch(scratch));
    EXPECT_EQ(run.status, 0) << what;
    EXPECT_EQ(plain.status, 0) << what;
    EXPECT_EQ(ScreenRows(run.out), ScreenRows(plain.out)) << what;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << what;
    EXPECT_EQ(plain.err, "") << what;
    EXPECT_LE(c.err.size(), 80u) << what;
    EXPECT_EQ(FilesLeft(scratch), plain_files) << what;
  }
  // What the plain run itself is.
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  ChildResult run = Kestrix({"t", "/x"}, InScratch(scratch));
  EXPECT_EQ(ScreenRows(run.out),
            RunScreen({StatusRow(1, "Only"), StatusRow(2, "End of Tape...")}));
  EXPECT_EQ(FilesLeft(scratch), Catalogue("T", "T"));
}

// A run that failed keeps its own line: the words are not named.
TEST(CommandLineTest, FailureLineWinsOverWordsThatAreNoSwitch) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"a.b", "/x"},
       1,
       "kestrix: A.B: error 64 (Bad file name) at line 100\n"},
      {{"t", "/x", "/v99999"}, 1, "kestrix: T: error 6 (Overflow) at line 0\n"},
      {{"/m", "/x"},
       2,
       "kestrix: the first parameter must be the tape name (see kestrix "
       "--help)\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix(c.arguments, InScratch(scratch));
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.arguments[0];
    EXPECT_EQ(FilesLeft(scratch), Files{}) << c.arguments[0];
  }
}

// A tape name typed with control codes names no file; its line below the
// final screen shows each code as "?", so an escape cannot clear the
// screen nor a tab move the cursor.
TEST(CommandLineTest, ControlCodesInTheTapeNameReachNoTerminal) {
  struct Case {
    std::string tape;
    std::string err;
  } cases[] = {
      {"a\x1b[2Jb", "kestrix: A?[2JB: error 64 (Bad file name) at line 100\n"},
      {"a\tb\x7f", "kestrix: A?B?: error 64 (Bad file name) at line 100\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix({c.tape}, InScratch(scratch));
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.err;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err));
    EXPECT_EQ(FilesLeft(scratch), Files{}) << c.err;
  }
}

// A character code page 437 lacks is "?" on both systems, never the
// letter it looks like: the name is refused and no file is made.
TEST(CommandLineTest, CharacterCodePage437LacksIsNoLookAlike) {
  struct Case {
    std::string tape;
    std::string err;
  } cases[] = {
#ifdef _WIN32
      // Standard error shows the tape name in code page 437.
      {"Łódź",
       "kestrix: ?\xa2"
       "D?: error 64 (Bad file name) at line 100\n"},
#else
      {"Łódź", "kestrix: ?óD?: error 64 (Bad file name) at line 100\n"},
#endif
      {"Āb", "kestrix: ?B: error 64 (Bad file name) at line 100\n"},
      {"x™", "kestrix: X?: error 64 (Bad file name) at line 100\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildOptions options = InScratch(scratch);
    options.environment.push_back("LC_ALL=C.UTF-8");
    ChildResult run = Kestrix({c.tape}, options);
    EXPECT_EQ(run.status, 1) << c.tape;
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.tape;
    EXPECT_EQ(run.err, WithSystemLineEnds(c.err)) << c.tape;
    EXPECT_EQ(FilesLeft(scratch), Files{}) << c.tape;
  }
}

#ifndef _WIN32
// A run in the scratch directory, in the locale given (empty: the
// test's own).
ChildOptions InLocale(const ScratchDir& scratch, const std::string& locale) {
  ChildOptions options = InScratch(scratch);
  if (!locale.empty()) options.environment.push_back("LC_ALL=" + locale);
  return options;
}

// The arguments come in the locale's encoding and are read into code page
// 437, one byte a character, as the Windows build reads its command line;
// the files are named back in the locale's encoding. Arguments the locale
// cannot read are taken byte for byte, and so are their names.
TEST(CommandLineTest, ArgumentsReadFromTheLocale) {
  struct Case {
    const char* what;
    std::string locale;
    std::vector<std::string> arguments;
    int status;
    std::string err;
    Files files;
  } cases[] = {
      {"é in UTF-8", "C.UTF-8", {"té"}, 0, "", Catalogue("Té", "T\x82")},
      {"a name of 8 characters cut after é, not inside it",
       "C.UTF-8",
       {"abcdefgéx"},
       0,
       "",
       Catalogue("ABCDEFGé", "ABCDEFG\x82X")},
      {"a character code page 437 lacks",
       "C.UTF-8",
       {"tЖ"},
       1,
       "kestrix: T?: error 64 (Bad file name) at line 100\n",
       {}},
      {"the tape name of a failure as typed",
       "C.UTF-8",
       {"té", "/v99999"},
       1,
       "kestrix: Té: error 6 (Overflow) at line 0\n",
       {}},
      {"a word that is no switch as typed",
       "C.UTF-8",
       {"t", "/é"},
       0,
       "kestrix: /é: not a switch; ignored\n",
       Catalogue("T", "T")},
      {"not valid UTF-8",
       "C.UTF-8",
       {"t\xff"},
       0,
       "",
       Catalogue("T\xff", "T\xff")},
      {"UTF-8 in an ASCII locale",
       "C",
       {"té"},
       0,
       "",
       Catalogue("T\xc3\xa9", "T\xc3\xa9")},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildResult run = Kestrix(c.arguments, InLocale(scratch, c.locale));
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(FilesLeft(scratch), c.files) << c.what;
  }
}

// A locale that is not installed here (en_US.UTF-8 on a system with only
// C.UTF-8) is taken by its name, as the screen takes it: arguments in
// UTF-8 are read as such, not byte for byte.
TEST(CommandLineTest, UninstalledUtf8LocaleReadByItsName) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string err;
    Files files;
  } cases[] = {
      {"é in UTF-8", {"té"}, "", Catalogue("Té", "T\x82")},
      {"a word that is no switch as typed",
       {"t", "/é"},
       "kestrix: /é: not a switch; ignored\n",
       Catalogue("T", "T")},
      {"not valid UTF-8", {"t\xc3"}, "", Catalogue("T\xc3", "T\xc3")},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildOptions options = InScratch(scratch);
    options.environment.insert(options.environment.end(),
                               {"LC_ALL=", "LC_CTYPE=", "LANG=xx_YY.UTF-8"});
    ChildResult run = Kestrix(c.arguments, options);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(FilesLeft(scratch), c.files) << c.what;
  }
}

// /C writes the tape field in UTF-8: the character typed, not the two
// code page 437 characters of its UTF-8 bytes.
TEST(CommandLineTest, CsvHoldsTheTapeNameAsTyped) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  ChildResult run = Kestrix({"té", "/c"}, InLocale(scratch, "C.UTF-8"));
  EXPECT_EQ(run.status, 0);
  Files files = FilesLeft(scratch);
  ASSERT_EQ(files.count("Té.FIL"), 1u);
  std::string catalogue = files["Té.FIL"];
  std::size_t second_row = catalogue.find("\r\n") + 2;
  EXPECT_EQ(catalogue.substr(second_row),
            "\"Té\",1,\"\\\",\"A.TXT\",\"1990-01-01\",\"01:00\",10\r\n");
}

// The directories of the name are found in the locale's encoding too,
// ignoring the case of their letters.
TEST(CommandLineTest, DirectoryWithAnAccentedName) {
  ScratchDir scratch;
  WriteFile("tape.img", kImage);
  fs::create_directory("dé");
  ChildResult run = Kestrix({"dé\\t"}, InLocale(scratch, "C.UTF-8"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("dé/T.FIL"), Record("D\x82\\T"));
  EXPECT_EQ(ReadFile("dé/T.HED"), Header("D\x82\\T"));
}

// A locale that is not installed is known by the name the C library would
// take (LC_ALL before LC_CTYPE before LANG), however it spells UTF-8;
// arguments it cannot read, an encoded surrogate among them, are taken
// byte for byte.
TEST(CommandLineTest, UninstalledLocaleReadByTheNameThatCounts) {
  struct Case {
    const char* what;
    std::vector<std::string> locale;
    std::string argument;
    Files files;
  } cases[] = {
      {"UTF-8 spelled utf8",
       {"LC_ALL=xx_XX.utf8", "LC_CTYPE=", "LANG="},
       "té",
       Catalogue("Té", "T\x82")},
      {"LC_ALL in UTF-8 over LC_CTYPE in another",
       {"LC_ALL=xx_XX.UTF-8", "LC_CTYPE=xx_XX.ISO-8859-1", "LANG="},
       "té",
       Catalogue("Té", "T\x82")},
      {"LC_ALL in another over LC_CTYPE in UTF-8",
       {"LC_ALL=xx_XX.ISO-8859-1", "LC_CTYPE=xx_XX.UTF-8", "LANG="},
       "té",
       Catalogue("T\xc3\xa9", "T\xc3\xa9")},
      {"an encoded surrogate",
       {"LC_ALL=xx_XX.UTF-8", "LC_CTYPE=", "LANG="},
       "t\xed\xa0\x80",
       Catalogue("T\xed\xa0\x80", "T\xed\xa0\x80")},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    ChildOptions options = InScratch(scratch);
    options.environment.insert(options.environment.end(), c.locale.begin(),
                               c.locale.end());
    ChildResult run = Kestrix({c.argument}, options);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(ScreenRows(run.out).size(), 25u) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(FilesLeft(scratch), c.files) << c.what;
  }
}
#endif

}  // namespace
}  // namespace kestrix
