// The bytes that end lines and files: in the tape program's listing, where
// a carriage return ends a line (a line feed after it goes with it) and
// Ctrl-Z ends the file, and in the catalogue files, whose records end in
// CR LF.
#ifndef KESTRIX_RUNTIME_CONTROL_BYTES_H_
#define KESTRIX_RUNTIME_CONTROL_BYTES_H_

#include <string_view>

namespace kestrix {

inline constexpr char kCarriageReturn = 13;
inline constexpr char kLineFeed = 10;
inline constexpr char kEndOfFileMark = 26;  // Ctrl-Z

// What ends every record of the catalogue and header files.
inline constexpr std::string_view kRecordEnd = "\r\n";

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_CONTROL_BYTES_H_
