// The catalogue records of /C, for today's CSV readers: RFC 4180 fields
// (text always in double quotes, a double quote inside doubled, numbers
// bare) under a header row of field names, text in UTF-8, dates as
// YYYY-MM-DD and times as 24-hour HH:MM. Builds text only; the catalogue
// writer writes it.
#ifndef KESTRIX_LISTING_CSV_RECORDS_H_
#define KESTRIX_LISTING_CSV_RECORDS_H_

#include <string>
#include <string_view>

#include "listing/listing_fields.h"

namespace kestrix {

class CsvRecords {
 public:
  // The records have the fields of the volume before those of each file
  // with `merge`, and the file name in two fields with `split_name`.
  CsvRecords(std::string_view tape_arg, int merge, int split_name);

  // The first line of the header file and of the catalogue file, its line
  // end included.
  static std::string_view VolumeHeaderRow();
  std::string_view FileHeaderRow() const { return file_header_row_; }

  // A Title line: the volume's record is rebuilt from the fields.
  void OnTitleLine(const ListingFields& fields);
  // The latest volume record, without a line end. Before the first Title
  // line its fields are all empty, as the header record is without /C.
  std::string_view VolumeRecord() const { return volume_record_; }
  // One file record, its line end included; valid up to the next call.
  std::string_view FileRecord(const ListingFields& volume,
                              const FileFields& file);

 private:
  const std::string tape_;  // the tape field as written
  const std::string file_header_row_;
  const int merge_;
  const int split_name_;
  std::string volume_record_;
  std::string record_;
};

// Pieces of the records, each written as one field.

// The text in double quotes, trailing spaces removed, each double quote
// doubled, each byte its code page 437 glyph in UTF-8.
void AppendCsvText(std::string& out, std::string_view text);
// A text of digits bare, anything else as text; an empty one as an empty
// field.
void AppendCsvNumber(std::string& out, std::string_view digits);
// A listing date MM-DD-YY (or MM-DD-YYYY) as "YYYY-MM-DD": years 80 to 99
// are 1980 to 1999, 00 to 79 are 2000 to 2079. A date that is no day of
// the calendar is written trimmed as it stands.
void AppendCsvDate(std::string& out, std::string_view date);
// A listing time HH:MM with its mark AM or PM as "HH:MM" on the 24-hour
// clock (12:xx AM is 00:xx). Anything else is written trimmed as it
// stands, the mark after the time.
void AppendCsvTime(std::string& out, std::string_view time,
                   std::string_view am_pm);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_RECORDS_H_
