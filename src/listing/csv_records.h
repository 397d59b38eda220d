// The fields of the /C records, for today's CSV readers: RFC 4180 fields
// (text always in double quotes, a double quote inside doubled, numbers
// bare), text in UTF-8, dates as YYYY-MM-DD and times as 24-hour HH:MM.
#ifndef KESTRIX_LISTING_CSV_RECORDS_H_
#define KESTRIX_LISTING_CSV_RECORDS_H_

#include <string>
#include <string_view>

namespace kestrix {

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
