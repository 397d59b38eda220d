// The run settings: the command line as the rest of the program reads it.
#ifndef KESTRIX_FRAME_RUN_SETTINGS_H_
#define KESTRIX_FRAME_RUN_SETTINGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/catalogue_writer.h"
#include "volumes/volume_loop.h"

namespace kestrix {

inline constexpr std::size_t kMaxCommandTail = 126;
inline constexpr std::size_t kMaxTokens = 6;

// The whole command line, each switch in the one place that reads it: the
// volume loop is handed `volumes` and the record writer `catalogue`, as
// they stand.
struct RunSettings {
  // The tape's name and argument (the tape name names every file of the
  // run, the listings included), /D, /M, /S and /C.
  CatalogueSettings catalogue;
  // /V and /K.
  VolumeSettings volumes;
  // The later tokens, not empty, that start with no switch: passed over,
  // and named on standard error once the run is done.
  std::vector<std::string> not_switches;
};

// The arguments as the operating system would pass the command tail: joined
// by single spaces, cut to 126 characters.
std::string CommandTail(const std::vector<std::string_view>& arguments);

// The tail from its first non-space character up to a carriage return or
// zero byte, upper-cased, trailing spaces removed.
std::string PrepareTail(std::string_view tail);

// Splits at each space (only code 32) into at most max_tokens tokens, in
// their order; two spaces in a row give an empty token. A space is appended
// to the text when it does not already end in one.
std::vector<std::string> ParseArgs(std::string& text, std::size_t max_tokens);

enum class TailVerdict { kRun, kBadTapeName };

// Fills the settings from a prepared, non-empty tail. A "/" in the tape
// name stops at once; a /V number above 32767 is error 6.
TailVerdict ReadSettings(std::string tail, RunSettings& settings);

}  // namespace kestrix

#endif  // KESTRIX_FRAME_RUN_SETTINGS_H_
