/*
 * Follows the command line from separate arguments to finished settings. CommandTail joins the
 * arguments, PrepareTail trims and upper-cases the result, ParseArgs splits text into a limited
 * number of tokens, and ReadSettings turns a prepared tail into a verdict and a filled
 * RunSettings. Each step is tested with its own literal input, so a failure points at one step.
 */
#include "frame/run_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_error_matchers.h"

namespace kestrix {
namespace {

// The cut counts the joining spaces too: "T " takes 2 of the 126 characters and leaves 124 for the
// long argument.
TEST(RunSettingsTest, TailIsArgumentsJoinedCutTo126) {
  EXPECT_EQ(CommandTail({}), "");
  EXPECT_EQ(CommandTail({"tape1", "/m", "/d'"}), "tape1 /m /d'");
  std::string long_argument(200, 'a');
  EXPECT_EQ(CommandTail({"T", long_argument}), "T " + std::string(124, 'a'));
}

TEST(RunSettingsTest, PrepareTail) {
  // A carriage return or a zero byte ends the tail. The row with the zero byte gives its length,
  // 7, since a plain literal would stop at that byte. Bytes above 127 pass unchanged.
  struct Case {
    std::string tail;
    std::string prepared;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"  abc /m /d'  ", "ABC /M /D'"},
      {"tape\r/m", "TAPE"},
      {std::string("tape\0/m", 7), "TAPE"},
      {"\ttape\t", "\tTAPE\t"},  // tabs are neither removed nor separators
      {"t\x82\xe9", "T\x82\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareTail(c.tail), c.prepared) << "tail: " << c.tail;
  }
}

TEST(RunSettingsTest, ParseArgsKeepsEmptyTokensAndSixPlaces) {
  using Tokens = std::vector<std::string>;
  // Two spaces in a row give an empty token, which uses up a place. The text is changed by the
  // call: it gains a space at its end.
  std::string text = "TAPE  /M";
  EXPECT_EQ(ParseArgs(text, 6), (Tokens{"TAPE", "", "/M"}));
  EXPECT_EQ(text, "TAPE  /M ");

  // Seven words for six places: the last, /M, is dropped without an error.
  text = "T /K /K /K /K /K /M ";
  EXPECT_EQ(ParseArgs(text, 6), (Tokens{"T", "/K", "/K", "/K", "/K", "/K"}));
}

struct SettingsCase {
  const char* tail;  // as prepared: upper-cased
  TailVerdict verdict;
  const char* tape_arg;
  const char* tape_name;
  const char* quote;
  bool merge, split, keep;
  // The number and the minus of /V are kept apart: "/V-3" gives 3 and onward, "/V3" gives 3 alone.
  int start;
  bool onward;
  bool csv = false;
};

// The name is the first 8 characters of the argument, and a slash among them is a bad name, after
// which no switch is read. In "ABCDEFGH/K" the slash is ninth, so the run goes on, but /K is not
// taken as a switch. Only the letter after the slash counts, so /KEEP is /K. A later /D or /V
// number replaces an earlier one, while onward stays set: "/V-2 /V5" gives 5 and onward.
TEST(RunSettingsTest, SwitchesBecomeSettings) {
  const TailVerdict run = TailVerdict::kRun;
  const TailVerdict bad = TailVerdict::kBadTapeName;
  SettingsCase cases[] = {
      {"ABC /M /D'", run, "ABC", "ABC", "'", 1, 0, 0, 0, 0},
      {"LONGTAPENAME /S", run, "LONGTAPENAME", "LONGTAPE", "", 0, 1, 0, 0, 0},
      {"/M", bad, "/M", "/M", "", 0, 0, 0, 0, 0},
      {"ABCDEFG/ /M", bad, "ABCDEFG/", "ABCDEFG/", "", 0, 0, 0, 0, 0},
      {"ABCDEFGH/K", run, "ABCDEFGH/K", "ABCDEFGH", "", 0, 0, 0, 0, 0},
      {"TAPE  /M", run, "TAPE", "TAPE", "", 1, 0, 0, 0, 0},
      {"T /K /K /K /K /K /M", run, "T", "T", "", 0, 0, 1, 0, 0},
      {"T /K /K /K /K /V3", run, "T", "T", "", 0, 0, 1, 3, 0},  // 6th kept
      {"T /D'X", run, "T", "T", "'", 0, 0, 0, 0, 0},  // one character only
      {"T /D", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /D\" /D", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /D' /D\"", run, "T", "T", "\"", 0, 0, 0, 0, 0},
      {"T /KEEP /MERGE /SPLIT", run, "T", "T", "", 1, 1, 1, 0, 0},
      {"T /V-3", run, "T", "T", "", 0, 0, 0, 3, 1},
      {"T /V3", run, "T", "T", "", 0, 0, 0, 3, 0},
      {"T /V3-", run, "T", "T", "", 0, 0, 0, 3, 1},
      {"T /V3.6", run, "T", "T", "", 0, 0, 0, 4, 0},
      {"T /V2.5", run, "T", "T", "", 0, 0, 0, 2, 0},
      {"T /V", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /V0", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /V-", run, "T", "T", "", 0, 0, 0, 0, 1},
      {"T /V 3", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /V-2 /V5", run, "T", "T", "", 0, 0, 0, 5, 1},
      {"T /V32767", run, "T", "T", "", 0, 0, 0, 32767, 0},
      {"T /X /Q", run, "T", "T", "", 0, 0, 0, 0, 0},
      {"T /C", run, "T", "T", "", 0, 0, 0, 0, 0, 1},
      {"T /CSV /M /S /D'", run, "T", "T", "'", 1, 1, 0, 0, 0, 1},
      {"/C", bad, "/C", "/C", "", 0, 0, 0, 0, 0, 0},
      {"T C /XC", run, "T", "T", "", 0, 0, 0, 0, 0, 0},
  };
  for (const SettingsCase& c : cases) {
    // Fresh for each row, so a switch that is not given shows its default.
    RunSettings settings;
    EXPECT_EQ(ReadSettings(c.tail, settings), c.verdict) << c.tail;
    EXPECT_EQ(settings.catalogue.tape_arg, c.tape_arg) << c.tail;
    EXPECT_EQ(settings.catalogue.tape_name, c.tape_name) << c.tail;
    EXPECT_EQ(settings.catalogue.quote_char, c.quote) << c.tail;
    EXPECT_EQ(settings.catalogue.merge, c.merge) << c.tail;
    EXPECT_EQ(settings.catalogue.split_name, c.split) << c.tail;
    EXPECT_EQ(settings.volumes.keep_listings, c.keep) << c.tail;
    EXPECT_EQ(settings.volumes.start_volume, c.start) << c.tail;
    EXPECT_EQ(settings.volumes.onward, c.onward) << c.tail;
    EXPECT_EQ(settings.catalogue.csv, c.csv) << c.tail;
  }
}

// 32767 is still accepted in the table above; 32768 is the first refused. The minus does not count
// towards the size, and an exponent is read as part of the number. The error is raised, not
// returned as a verdict.
TEST(RunSettingsTest, VolumeAbove32767IsOverflow) {
  for (const char* tail : {"T /V32768", "T /V-40000", "T /V1E9"}) {
    RunSettings settings;
    EXPECT_EQ(ErrorRaisedBy([&] { ReadSettings(tail, settings); }), 6) << tail;
  }
}

}  // namespace
}  // namespace kestrix
