// Reading one volume's listing into the catalogue: each line classified,
// the volume fields kept, a record written for every Title and File line,
// and what the caller shows or steers by reported as it comes.
#ifndef KESTRIX_LISTING_LISTING_READER_H_
#define KESTRIX_LISTING_LISTING_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_fields.h"

namespace kestrix {

class CatalogueWriter;
class InputChannel;

enum class ListingEnd { kListingEnded, kContinuation, kEndOfTape };

// Told what a listing holds, as the reader comes to it.
class ListingObserver {
 public:
  // A Title line, before its header record is written; `after_volume_line`
  // when a Volume line came before it in the same listing.
  virtual void TitleSeen(std::string_view /*title*/,
                         bool /*after_volume_line*/) {}
  // The line that ends the volume as a continuation of the one before.
  virtual void Continuation() {}
  // The line that reports the end of the tape.
  virtual void EndOfTape() {}

 protected:
  ~ListingObserver() = default;
};

class ListingReader {
 public:
  // The fields are the run's: they carry over from listing to listing.
  ListingReader(ListingFields& fields, CatalogueWriter& writer)
      : fields_(fields), writer_(writer) {}
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Reads up to the end of the listing or a Continuation or End-of-tape
  // line, whichever comes first; records already written stay. Throws
  // Interrupted when an interrupt is pending as the input buffer is filled,
  // so even a listing of one endless line is left soon after Ctrl-C.
  ListingEnd Read(InputChannel& listing, ListingObserver& observer);

 private:
  // Read's loop, for a writer of the given type: for each of the two
  // final writers, their records are built in the loop itself.
  template <typename Writer>
  ListingEnd ReadInto(Writer& writer, InputChannel& listing,
                      ListingObserver& observer);
  // What a line of the given kind does: its fields taken, its record
  // written, its observer told; the end of the listing at a line that ends
  // it.
  template <typename Writer>
  std::optional<ListingEnd> OnLine(Writer& writer, ListingObserver& observer,
                                   LineKind kind, std::string_view line,
                                   bool& volume_seen);
  // The next line read by the byte rules, and what it does.
  template <typename Writer>
  std::optional<ListingEnd> ReadLineByTheRules(Writer& writer,
                                               InputChannel& listing,
                                               ListingObserver& observer,
                                               bool& volume_seen);
  // Notes the marks of the buffered bytes (below) when they were filled
  // since they were last noted or a note lies before them.
  void NoteMarks(const InputChannel& listing, std::string_view bytes);

  ListingFields& fields_;
  CatalogueWriter& writer_;
  std::string line_;  // a line that does not lie whole in the buffer
  // Noted once for each fill of the buffer, in the buffered bytes at or
  // after the reading position (or at their end): the first zero byte or
  // Ctrl-Z, and the first "Error ". A line that ends before both needs no
  // byte by byte look and no search for the marks. Forgotten at the start
  // of every listing.
  const InputChannel* noted_channel_ = nullptr;
  std::size_t noted_fill_ = 0;
  const char* stop_ = nullptr;
  const char* mark_ = nullptr;
  const char* plain_end_ = nullptr;  // the earlier of the two
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_LISTING_READER_H_
