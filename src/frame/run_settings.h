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

struct RunSettings {
  std::string tape_arg;    // the first token in full, upper-cased
  std::string tape_name;   // its first 8 characters: names the run's files
  std::string quote_char;  // 0 or 1 character enclosing text fields
  bool merge = false;
  bool split_name = false;
  bool keep_listings = false;
  std::int16_t start_volume = 0;
  bool onward = false;
  bool csv = false;  // /C: CSV files for today's tools
  // The later tokens, not empty, that start with no switch: passed over,
  // and named on standard error once the run is done.
  std::vector<std::string> not_switches;
};

// What the volume loop and the record writer read of the settings.
VolumeSettings VolumeSettingsOf(const RunSettings& settings);
CatalogueSettings CatalogueSettingsOf(const RunSettings& settings);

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
