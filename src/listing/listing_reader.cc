#include "listing/listing_reader.h"

#include <algorithm>
#include <cstring>

#include "listing/catalogue_writer.h"
#include "listing/csv_writer.h"
#include "listing/delimited_writer.h"
#include "listing/listing_line.h"
#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/input_channel.h"
#include "runtime/interrupt.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

// The first zero byte or Ctrl-Z of the bytes, or their end.
const char* FirstStop(std::string_view bytes) {
  const char* end = bytes.data() + bytes.size();
  const char* zero =
      static_cast<const char*>(std::memchr(bytes.data(), 0, bytes.size()));
  std::size_t before =
      zero ? static_cast<std::size_t>(zero - bytes.data()) : bytes.size();
  const char* mark = static_cast<const char*>(
      std::memchr(bytes.data(), kEndOfFileMark, before));
  if (mark != nullptr) return mark;
  return zero != nullptr ? zero : end;
}

// Where the first "Error " of the bytes begins, or their end.
const char* FirstErrorWord(std::string_view bytes) {
  std::size_t at = FindErrorWord(bytes);
  return bytes.data() + (at == bytes.npos ? bytes.size() : at);
}

// A File line that ends before its directory's column, seldom seen, out
// of the loop: the loop's own copy of the record is built for the lines
// that reach that column, and the compiler, told the line's length, cuts
// every field there without a test.
template <typename Writer>
[[gnu::noinline]] void WriteShortFileLine(Writer& writer,
                                          const ListingFields& volume,
                                          std::string_view line) {
  writer.OnFileLine(volume, TakeFileFields(line));
}

}  // namespace

ListingEnd ListingReader::Read(InputChannel& listing,
                               ListingObserver& observer) {
  // A new listing, perhaps through a new channel where an old one was:
  // nothing noted of the bytes before holds for it.
  noted_channel_ = nullptr;
  // The loop is built for each of the two formats, so that each file
  // line's record is built in the loop itself, not through a virtual call.
  if (auto* csv = dynamic_cast<CsvWriter*>(&writer_)) {
    return ReadInto(*csv, listing, observer);
  }
  if (auto* delimited = dynamic_cast<DelimitedWriter*>(&writer_)) {
    return ReadInto(*delimited, listing, observer);
  }
  return ReadInto(writer_, listing, observer);
}

template <typename Writer>
ListingEnd ListingReader::ReadInto(Writer& writer, InputChannel& listing,
                                   ListingObserver& observer) {
  bool volume_seen = false;
  while (!AtEndOfListing(listing)) {
    Line line = NextLine(listing);
    LineKind kind =
        line.plain ? ClassifyUnmarkedLine(line.text) : ClassifyLine(line.text);
    switch (kind) {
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
        TakeVolumeFields(line.text, fields_);
        writer.OnVolumeLine();
        volume_seen = true;
        break;
      case LineKind::kCreated:
        TakeCreatedFields(line.text, fields_);
        break;
      case LineKind::kTitle:
        TakeTitle(line.text, fields_);
        observer.TitleSeen(fields_.volume_title, volume_seen);
        writer.OnTitleLine(fields_);
        break;
      case LineKind::kFile:
        if (line.text.size() >= kFileColumns.dir.first) {
          writer.OnFileLine(fields_, TakeFileFields(line.text));
        } else {
          WriteShortFileLine(writer, fields_, line.text);
        }
        break;
    }
  }
  return ListingEnd::kListingEnded;
}

inline ListingReader::Line ListingReader::NextLine(InputChannel& listing) {
  std::string_view bytes = listing.Buffered();
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  if (&listing != noted_channel_ || listing.Fills() != noted_fill_) {
    CheckInterrupt();
    noted_channel_ = &listing;
    noted_fill_ = listing.Fills();
    stop_ = FirstStop(bytes);
    mark_ = FirstErrorWord(bytes);
    plain_end_ = std::min(stop_, mark_);
  } else if (plain_end_ < at) {
    // A note read past is taken again from here.
    if (stop_ < at) stop_ = FirstStop(bytes);
    if (mark_ < at) mark_ = FirstErrorWord(bytes);
    plain_end_ = std::min(stop_, mark_);
  }
  // Most lines lie whole in the buffer before any zero byte, Ctrl-Z or
  // "Error ", with a line end that is not the buffer's last byte: those
  // are read in place and need no search for the marks. Everything else
  // goes by the byte rules one at a time.
  const char* cr = FindByte(at, plain_end_, kCarriageReturn);
  if (cr != nullptr && cr + 1 < end) {
    std::size_t length = static_cast<std::size_t>(cr - at);
    if (length <= kMaxTextLength) {
      listing.Take(length + (cr[1] == kLineFeed ? 2 : 1));
      return {TrimRight({at, length}), true};
    }
  }
  return {ReadListingLine(listing, line_), false};
}

}  // namespace kestrix
