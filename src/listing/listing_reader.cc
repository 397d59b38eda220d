#include "listing/listing_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
  std::optional<ListingEnd> ended;
  while (!AtEndOfListing(listing)) {
    std::string_view bytes = listing.Buffered();
    NoteMarks(listing, bytes);
    // Most lines lie whole in the buffer before any zero byte, Ctrl-Z or
    // "Error ", with a line end that is not the buffer's last byte: those
    // are read in place, one after another, with no new look at the
    // buffer and no search for the marks. Each ends before the first mark
    // (no line feed is one), so the next begins at or before it.
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    for (;;) {
      const char* cr = FindByte(at, plain_end_, kCarriageReturn);
      if (cr == nullptr || cr + 1 >= end) break;
      auto length = static_cast<std::size_t>(cr - at);
      if (length > kMaxTextLength) break;
      std::string_view text = TrimRight({at, length});
      const char* next = cr + (cr[1] == kLineFeed ? 2 : 1);
      listing.Take(static_cast<std::size_t>(next - at));
      at = next;
      ended = OnLine(writer, observer, ClassifyUnmarkedLine(text), text,
                     volume_seen);
      if (ended) return *ended;
    }
    // A buffer read to its last byte is filled again at the top of the
    // loop, where the new bytes' marks are noted and an interrupt pending
    // is looked for before any of them is read.
    if (at == end) continue;
    // Everything else goes by the byte rules, one line at a time.
    if (AtEndOfListing(listing)) break;
    ended = ReadLineByTheRules(writer, listing, observer, volume_seen);
    if (ended) return *ended;
  }
  return ListingEnd::kListingEnded;
}

template <typename Writer>
[[gnu::always_inline]] inline std::optional<ListingEnd> ListingReader::OnLine(
    Writer& writer, ListingObserver& observer, LineKind kind,
    std::string_view line, bool& volume_seen) {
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
      TakeVolumeFields(line, fields_);
      writer.OnVolumeLine();
      volume_seen = true;
      break;
    case LineKind::kCreated:
      TakeCreatedFields(line, fields_);
      break;
    case LineKind::kTitle:
      TakeTitle(line, fields_);
      observer.TitleSeen(fields_.volume_title, volume_seen);
      writer.OnTitleLine(fields_);
      break;
    case LineKind::kFile:
      if (line.size() >= kFileColumns.dir.first) {
        writer.OnFileLine(fields_, TakeFileFields(line));
      } else {
        WriteShortFileLine(writer, fields_, line);
      }
      break;
  }
  return std::nullopt;
}

template <typename Writer>
[[gnu::noinline]] std::optional<ListingEnd> ListingReader::ReadLineByTheRules(
    Writer& writer, InputChannel& listing, ListingObserver& observer,
    bool& volume_seen) {
  std::string_view line = ReadListingLine(listing, line_);
  return OnLine(writer, observer, ClassifyLine(line), line, volume_seen);
}

void ListingReader::NoteMarks(const InputChannel& listing,
                              std::string_view bytes) {
  const char* at = bytes.data();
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
}

}  // namespace kestrix
