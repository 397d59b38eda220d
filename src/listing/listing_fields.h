// What a listing line is, and the fields taken from its fixed columns.
#ifndef KESTRIX_LISTING_LISTING_FIELDS_H_
#define KESTRIX_LISTING_LISTING_FIELDS_H_

#include <cstdint>
#include <string>
#include <string_view>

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

FileFields TakeFileFields(std::string_view line);

// The characters 0 to 9 of the text, in their order.
std::string DigitsOnly(std::string_view text);

// The size column's digits as a number, 0 when there is none. The column
// holds at most 13 digits, so the value is exact.
std::int64_t FileSize(std::string_view column);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_LISTING_FIELDS_H_
