// What a listing line is, and the fields taken from its fixed columns.
#ifndef KESTRIX_LISTING_LISTING_FIELDS_H_
#define KESTRIX_LISTING_LISTING_FIELDS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace kestrix {

enum class LineKind {
  kBlank,
  kContinuation,
  kEndOfTape,
  kVolume,
  kCreated,
  kTitle,
  kFile,
  kOther,
};

// The kind of a line whose trailing spaces are already removed; the first
// test in this order that holds decides.
LineKind ClassifyLine(std::string_view line);
// The same for a line known to hold no "Error " anywhere, which can be
// neither Continuation nor End of tape: those two tests are left out.
// Inline, as TakeFileFields below: the two run for nearly every line.
inline LineKind ClassifyUnmarkedLine(std::string_view line) {
  if (line.empty()) return LineKind::kBlank;
  // The three header lines begin with a capital V or C; a File line
  // seldom does.
  if (line[0] == 'V' || line[0] == 'C') {
    if (line.starts_with("Volume # ")) return LineKind::kVolume;
    if (line.starts_with("Created on ")) return LineKind::kCreated;
    if (line.starts_with("Volume title: ")) return LineKind::kTitle;
  }
  if (line.size() >= 48) {
    std::string_view am_pm = line.substr(46, 2);
    if ((am_pm == "AM" || am_pm == "PM") && line.substr(19, 5) != "<DIR>") {
      return LineKind::kFile;
    }
  }
  return LineKind::kOther;
}

// The volume fields, kept from line to line and volume to volume for the
// whole run.
struct ListingFields {
  std::string VolNumber;
  std::string VolInfo;
  std::string VolDigits;
  std::string CreatedDate;
  std::string CreatedTime;
  std::string CreatedAmPm;
  std::string CreatedInfo;
  std::string VolumeTitle;
};

void TakeVolumeFields(std::string_view line, ListingFields& fields);
void TakeCreatedFields(std::string_view line, ListingFields& fields);
void TakeTitle(std::string_view line, ListingFields& fields);

// The fields of one File line; they point into the line.
struct FileFields {
  std::string_view FileName;
  // The size's column as it stands: its digits are the size (FileSize).
  std::string_view SizeColumn;
  std::string_view FileDate;
  std::string_view FileTime;
  std::string_view FileAmPm;
  std::string_view FileDir;
};

// A File line that ends before column 50 (some fields short or missing).
FileFields TakeShortFileFields(std::string_view line);

inline FileFields TakeFileFields(std::string_view line) {
  if (line.size() < 50) return TakeShortFileFields(line);
  // Every column is there: cut where they stand.
  const char* at = line.data();
  return {.FileName = TrimRight({at, 12}),
          .SizeColumn = {at + 13, 13},
          .FileDate = {at + 28, 10},
          .FileTime = {at + 40, 5},
          .FileAmPm = {at + 46, 2},
          .FileDir = TrimRight({at + 49, line.size() - 49})};
}

// The characters 0 to 9 of the text, in their order.
std::string DigitsOnly(std::string_view text);

// The size column's digits as a number, 0 when there is none. The column
// holds at most 13 digits, so the value is exact.
std::int64_t FileSize(std::string_view column);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_LISTING_FIELDS_H_
