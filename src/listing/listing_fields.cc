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

// Everything from column c; empty when the line ends before it.
std::string_view From(std::string_view line, std::size_t c) {
  return line.size() >= c ? line.substr(c - 1) : std::string_view();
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
  fields.vol_number = Trim(Mid(line, 9, 5));
  fields.vol_info = Trim(Mid(line, 29, 19));
  fields.vol_digits = DigitsOnly(Mid(line, 60, 15));
}

void TakeCreatedFields(std::string_view line, ListingFields& fields) {
  fields.created_date = Mid(line, 12, 10);
  fields.created_time = Mid(line, 26, 5);
  fields.created_am_pm = Mid(line, 32, 2);
  fields.created_info = TrimRight(Mid(line, 42, 12));
}

void TakeTitle(std::string_view line, ListingFields& fields) {
  fields.volume_title = Trim(From(line, 14));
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
