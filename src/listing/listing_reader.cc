#include "listing/listing_reader.h"

#include <cstring>

#include "listing/catalogue_writer.h"
#include "listing/listing_line.h"
#include "runtime/file_channel.h"
#include "runtime/interrupt.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFileMark = 26;

// The first zero byte or Ctrl-Z of the bytes, or their end.
const char* FirstStop(std::string_view bytes) {
  const char* end = bytes.data() + bytes.size();
  const char* zero =
      static_cast<const char*>(std::memchr(bytes.data(), 0, bytes.size()));
  std::size_t before = zero ? static_cast<std::size_t>(zero - bytes.data())
                            : bytes.size();
  const char* mark = static_cast<const char*>(
      std::memchr(bytes.data(), kEndOfFileMark, before));
  if (mark != nullptr) return mark;
  return zero != nullptr ? zero : end;
}

}  // namespace

ListingEnd ListingReader::Read(FileChannel& listing,
                               ListingObserver& observer) {
  bool volume_seen = false;
  while (!AtEndOfListing(listing)) {
    std::string_view line = NextLine(listing);
    switch (ClassifyLine(line)) {
      case LineKind::kBlank:
      case LineKind::kOther:
        break;
      case LineKind::kContinuation:
        observer.Continuation();
        return ListingEnd::kContinuation;
      case LineKind::kEndOfTape:
        observer.EndOfTape();
        return ListingEnd::kEndOfTape;
      case LineKind::kVolume:
        TakeVolumeFields(line, fields_);
        volume_seen = true;
        break;
      case LineKind::kCreated:
        TakeCreatedFields(line, fields_);
        break;
      case LineKind::kTitle:
        TakeTitle(line, fields_);
        observer.TitleSeen(fields_.VolumeTitle, volume_seen);
        writer_.OnTitleLine(fields_);
        break;
      case LineKind::kFile:
        writer_.OnFileLine(fields_, TakeFileFields(line));
        break;
    }
  }
  return ListingEnd::kListingEnded;
}

std::string_view ListingReader::NextLine(FileChannel& listing) {
  std::string_view bytes = listing.Buffered();
  if (&listing != noted_channel_ || listing.Fills() != noted_fill_) {
    CheckInterrupt();
    noted_channel_ = &listing;
    noted_fill_ = listing.Fills();
    stop_ = FirstStop(bytes);
  } else if (stop_ < bytes.data()) {
    stop_ = FirstStop(bytes);  // the one noted has been read past
  }
  // Most lines lie whole in the buffer before any zero byte or Ctrl-Z,
  // with a line end that is not the buffer's last byte: those are read in
  // place. Everything else goes by the byte rules one at a time.
  const char* cr = static_cast<const char*>(
      std::memchr(bytes.data(), kCarriageReturn, bytes.size()));
  if (cr != nullptr && cr < stop_ && cr + 1 < bytes.data() + bytes.size()) {
    std::size_t length = static_cast<std::size_t>(cr - bytes.data());
    if (length <= kMaxTextLength) {
      listing.Take(length + (cr[1] == kLineFeed ? 2 : 1));
      return TrimRight(bytes.substr(0, length));
    }
  }
  return ReadListingLine(listing, line_);
}

}  // namespace kestrix
