// What a listing line is, and the fields taken from its fixed columns.
#ifndef KESTRIX_LISTING_LISTING_FIELDS_H_
#define KESTRIX_LISTING_LISTING_FIELDS_H_

#include <algorithm>
#include <cstddef>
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

// The volume fields, kept from line to line and volume to volume for the
// whole run.
struct ListingFields {
  std::string vol_number;
  std::string vol_info;
  std::string vol_digits;  // the serial's digits, as the default record has it
  std::string vol_serial;  // the serial as it stands, trimmed: /C writes it
  std::string created_date;
  std::string created_time;
  std::string created_am_pm;
  std::string created_info;
  std::string volume_title;
};

// Where a field stands on its line: `width` characters from column
// `first` (columns count from 1, as in the listing); a width of kToEnd
// takes everything from there to the end of the line.
struct Column {
  std::size_t first;
  std::size_t width;
};
inline constexpr std::size_t kToEnd = std::string_view::npos;

// The field at its column: the characters there, stopping at the end of
// the line; none when the line ends before the column.
constexpr std::string_view Cut(std::string_view line, Column column) {
  std::size_t offset = column.first - 1;
  if (offset >= line.size()) return {};
  return {line.data() + offset, std::min(column.width, line.size() - offset)};
}

// The columns of a File line, read by every path that takes its fields.
struct FileLineColumns {
  Column name;
  Column size;  // the size as printed, separators and all
  Column date;
  Column time;
  Column am_pm;
  Column dir;
  Column dir_mark;  // "<DIR>" on the directory lines, which are no File lines
};
inline constexpr FileLineColumns kFileColumns = {
    .name = {1, 12},
    .size = {14, 13},
    .date = {29, 10},
    .time = {41, 5},
    .am_pm = {47, 2},
    .dir = {50, kToEnd},
    .dir_mark = {20, 5},
};

// The columns of the three header lines of a volume.
struct VolumeLineColumns {
  Column number;
  Column info;
  Column serial;
};
inline constexpr VolumeLineColumns kVolumeColumns = {
    .number = {9, 5},
    .info = {29, 19},
    .serial = {60, 15},
};
struct CreatedLineColumns {
  Column date;
  Column time;
  Column am_pm;
  Column info;
};
inline constexpr CreatedLineColumns kCreatedColumns = {
    .date = {12, 10},
    .time = {26, 5},
    .am_pm = {32, 2},
    .info = {42, 12},
};
inline constexpr Column kTitleColumn = {14, kToEnd};

void TakeVolumeFields(std::string_view line, ListingFields& fields);
void TakeCreatedFields(std::string_view line, ListingFields& fields);
void TakeTitle(std::string_view line, ListingFields& fields);

// Where the first "Error " of the text at or after `from` begins, npos
// when there is none: both marks that end a volume begin with it.
std::size_t FindErrorWord(std::string_view text, std::size_t from = 0);

// The kind of a line whose trailing spaces are already removed; the first
// test in this order that holds decides.
LineKind ClassifyLine(std::string_view line);
// The same for a line known to hold no "Error " anywhere, which can be
// neither Continuation nor End of tape: those two tests are left out.
// Always inline, as TakeFileFields below: the two run for nearly every
// line, in the reader's loop.
[[gnu::always_inline]] inline LineKind ClassifyUnmarkedLine(
    std::string_view line) {
  if (line.empty()) return LineKind::kBlank;
  // The three header lines begin with a capital V or C; a File line
  // seldom does.
  if (line[0] == 'V' || line[0] == 'C') {
    if (line.starts_with("Volume # ")) return LineKind::kVolume;
    if (line.starts_with("Created on ")) return LineKind::kCreated;
    if (line.starts_with("Volume title: ")) return LineKind::kTitle;
  }
  const Column& mark = kFileColumns.am_pm;
  if (line.size() < mark.first - 1 + mark.width) return LineKind::kOther;
  std::string_view am_pm = Cut(line, mark);
  if ((am_pm == "AM" || am_pm == "PM") &&
      Cut(line, kFileColumns.dir_mark) != "<DIR>") {
    return LineKind::kFile;
  }
  return LineKind::kOther;
}

// The fields of one File line; they point into the line. The name and
// the directory end in no space.
struct FileFields {
  std::string_view file_name;
  // The size's column as it stands: its digits are the size (PutSize).
  std::string_view size_column;
  std::string_view file_date;
  std::string_view file_time;
  std::string_view file_am_pm;
  std::string_view file_dir;
};

// The fields of a File line whose trailing spaces are already removed, as
// ClassifyLine takes it: the directory runs to the line's end, so it ends
// in no space. A line that ends at its AM/PM mark has no directory: empty,
// as for a line that ends one column later. Always inline, as
// ClassifyUnmarkedLine above.
[[gnu::always_inline]] inline FileFields TakeFileFields(std::string_view line) {
  const FileLineColumns& c = kFileColumns;
  return {.file_name = TrimRight(Cut(line, c.name)),
          .size_column = Cut(line, c.size),
          .file_date = Cut(line, c.date),
          .file_time = Cut(line, c.time),
          .file_am_pm = Cut(line, c.am_pm),
          .file_dir = Cut(line, c.dir)};
}

// The characters 0 to 9 of the text, in their order.
std::string DigitsOnly(std::string_view text);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_LISTING_FIELDS_H_
