#include "listing/listing_fields.h"

#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::string_view kContinuationMark =
    "Error 61: Volume is a continuation";
constexpr std::string_view kEndOfTapeMark = "Error 45: Volume not found.";
constexpr std::string_view kErrorPrefix = "Error ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Both marks begin "Error ". Listings are written in capitals, so the
// line is searched for the "r" after its "E": in most lines there is none.
LineKind ErrorMarkKind(std::string_view line) {
  for (std::size_t r = line.find('r', 1); r != line.npos;
       r = line.find('r', r + 1)) {
    std::string_view rest = line.substr(r - 1);
    if (!rest.starts_with(kErrorPrefix)) continue;
    if (rest.starts_with(kContinuationMark)) return LineKind::kContinuation;
    if (rest.starts_with(kEndOfTapeMark)) return LineKind::kEndOfTape;
  }
  return LineKind::kOther;
}

// Everything from column c; empty when the line ends before it.
std::string_view From(std::string_view line, std::size_t c) {
  return line.size() >= c ? line.substr(c - 1) : std::string_view();
}

}  // namespace

LineKind ClassifyLine(std::string_view line) {
  if (line.empty()) return LineKind::kBlank;
  LineKind mark = ErrorMarkKind(line);
  if (mark != LineKind::kOther) return mark;
  return ClassifyUnmarkedLine(line);
}

void TakeVolumeFields(std::string_view line, ListingFields& fields) {
  fields.VolNumber = Trim(Mid(line, 9, 5));
  fields.VolInfo = Trim(Mid(line, 29, 19));
  fields.VolDigits = DigitsOnly(Mid(line, 60, 15));
}

void TakeCreatedFields(std::string_view line, ListingFields& fields) {
  fields.CreatedDate = Mid(line, 12, 10);
  fields.CreatedTime = Mid(line, 26, 5);
  fields.CreatedAmPm = Mid(line, 32, 2);
  fields.CreatedInfo = TrimRight(Mid(line, 42, 12));
}

void TakeTitle(std::string_view line, ListingFields& fields) {
  fields.VolumeTitle = Trim(From(line, 14));
}

std::string DigitsOnly(std::string_view text) {
  GroupScope group(kGroupRoutine);
  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

std::int64_t FileSize(std::string_view column) {
  std::int64_t size = 0;
  for (char c : column) {
    if (IsDigit(c)) size = size * 10 + (c - '0');
  }
  return size;
}

}  // namespace kestrix
