/*
 * Classifies lines and copies the columns of a volume's header lines into the caller's
 * ListingFields. Error marks are looked for anywhere in a line, before ClassifyUnmarkedLine tests
 * its start and columns. Each Take function overwrites only its own fields, so the others keep
 * their values from earlier lines.
 */
#include "listing/listing_fields.h"

#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::string_view kContinuationMark =
    "Error 61: Volume is a continuation";
constexpr std::string_view kEndOfTapeMark = "Error 45: Volume not found.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The continuation is tested first, so it wins on a line holding both,
// wherever each stands.
LineKind ErrorMarkKind(std::string_view line) {
  LineKind kind = LineKind::kOther;
  for (std::size_t at = FindErrorWord(line); at != line.npos;
       at = FindErrorWord(line, at + 1)) {
    std::string_view rest = line.substr(at);
    if (rest.starts_with(kContinuationMark)) return LineKind::kContinuation;
    if (rest.starts_with(kEndOfTapeMark)) kind = LineKind::kEndOfTape;
  }
  return kind;
}

}  // namespace

std::size_t FindErrorWord(std::string_view text, std::size_t from) {
  constexpr std::string_view kErrorWord = "Error ";
  // Listings are written in capitals: the text is searched for the "r"
  // after the "E", which most lines do not hold.
  for (std::size_t r = text.find('r', from + 1); r != text.npos;
       r = text.find('r', r + 1)) {
    if (text.substr(r - 1).starts_with(kErrorWord)) return r - 1;
  }
  return text.npos;
}

LineKind ClassifyLine(std::string_view line) {
  if (line.empty()) return LineKind::kBlank;
  LineKind mark = ErrorMarkKind(line);
  if (mark != LineKind::kOther) return mark;
  return ClassifyUnmarkedLine(line);
}

void TakeVolumeFields(std::string_view line, ListingFields& fields) {
  const VolumeLineColumns& c = kVolumeColumns;
  // Column 9 is the space after "Volume #", so the cut " 1234" is trimmed to "1234".
  fields.vol_number = Trim(Cut(line, c.number));
  fields.vol_info = Trim(Cut(line, c.info));
  std::string_view serial = Cut(line, c.serial);
  // A serial of "AB-12 34" becomes "1234" here and stays "AB-12 34" in vol_serial.
  fields.vol_digits = DigitsOnly(serial);
  fields.vol_serial = Trim(serial);
}

void TakeCreatedFields(std::string_view line, ListingFields& fields) {
  const CreatedLineColumns& c = kCreatedColumns;
  // A line too short for a field makes it empty, so no value of an earlier volume stays.
  fields.created_date = Cut(line, c.date);
  fields.created_time = Cut(line, c.time);
  fields.created_am_pm = Cut(line, c.am_pm);
  fields.created_info = TrimRight(Cut(line, c.info));
}

void TakeTitle(std::string_view line, ListingFields& fields) {
  fields.volume_title = Trim(Cut(line, kTitleColumn));
}

std::string DigitsOnly(std::string_view text) {
  GroupScope group(kGroupRoutine);
  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

}  // namespace kestrix
