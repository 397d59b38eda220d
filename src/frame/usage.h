// What the program says about itself outside the screen: the answers to
// --help and --version, and the usage line written to standard error.
#ifndef KESTRIX_FRAME_USAGE_H_
#define KESTRIX_FRAME_USAGE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

inline constexpr std::string_view kSynopsis =
    "kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] [/C]";

// The text for a command line of exactly "--help" (or "-h", "-H", "-?",
// "/?") or "--version"; empty for any other, which is a run.
std::string_view AnswerWithoutRunning(
    const std::vector<std::string_view>& arguments);

// The line for standard error after the usage message: "kestrix: usage:
// kestrix TapeName ...", with the line end. Like every line the program
// writes there it fits in 79 columns: it goes below the final screen, and
// a longer one would wrap and scroll the banner's top row away.
std::string UsageLine();
// The line after the tape-name message; the synopsis stays in --help.
std::string TapeNameUsageLine();
// The line after a run that passed over words that are no switch ("/X",
// "-S"), as read, upper-cased: "kestrix: /X -S: not switches; ignored".
// Words that would take it past 79 columns are cut, ending in "...".
std::string NotSwitchesLine(const std::vector<std::string>& words);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_USAGE_H_
