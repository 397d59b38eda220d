// Reading the tape program's listing one line at a time.
#ifndef KESTRIX_LISTING_LISTING_LINE_H_
#define KESTRIX_LISTING_LISTING_LINE_H_

#include <string>
#include <string_view>

#include "runtime/control_bytes.h"
#include "runtime/input_channel.h"

namespace kestrix {

// True when no byte is left or the next byte is Ctrl-Z, the end-of-file
// mark.
inline bool AtEndOfListing(InputChannel& channel) {
  std::string_view bytes = channel.Buffered();
  return bytes.empty() || bytes.front() == kEndOfFileMark;
}

// The next line without its line end and trailing spaces, held in `line`.
// A carriage return ends a line, taking a line feed right after it along; a
// lone line feed stays in the text; zero bytes are dropped; Ctrl-Z ends the
// file. A line over 32,767 characters is error 5. An interrupt pending
// when the buffer is to be refilled throws Interrupted.
std::string_view ReadListingLine(InputChannel& channel, std::string& line);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_LISTING_LINE_H_
