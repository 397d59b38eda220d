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

// The text for a command line of exactly "--help" or "--version"; empty
// for any other, which is a run.
std::string_view AnswerWithoutRunning(
    const std::vector<std::string_view>& arguments);

// The line for standard error after the usage message: "usage: kestrix
// TapeName ...", with the line end.
std::string UsageLine();
// The same after the tape-name message, saying what was wrong first.
std::string TapeNameUsageLine();

}  // namespace kestrix

#endif  // KESTRIX_FRAME_USAGE_H_
