// The records without /C: fields joined by commas, text fields enclosed in
// the quote character of /D (none without it), numbers bare, nothing
// inside a field escaped, the listing's bytes as they stand.
#ifndef KESTRIX_LISTING_DELIMITED_WRITER_H_
#define KESTRIX_LISTING_DELIMITED_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/record_pieces.h"

namespace kestrix {

// The texts between fields, from the quote character.
struct Separators {
  std::string quote_mark;
  std::string field_join;
  std::string quote_comma;
  std::string comma_quote;
};

Separators PrepareSeparators(std::string_view quote_char);

class DelimitedWriter final : public CatalogueWriter {
 public:
  DelimitedWriter(const CatalogueSettings& settings, OutputChannel& catalogue,
                  OutputChannel& header);

  void OnVolumeLine() override;
  void OnTitleLine(const ListingFields& fields) override;
  void OnFileLine(const ListingFields& volume, const FileFields& file) override;

 private:
  char* PutFileRecord(char* out, const FileFields& file,
                      const char* limit) const;
  std::size_t FileRecordRoom(const FileFields& file) const;
  // What starts every file record: without /M the tape and volume fields,
  // with /M the header record; rebuilt at the first File line after a
  // Volume or Title line.
  void BuildPrefix(const ListingFields& volume);

  const Separators separators_;
  const ShortText field_join_;
  const ShortText quote_comma_;
  BlockText prefix_;
  bool prefix_valid_ = false;
  std::string record_;  // a record too long to build in the output buffer
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_DELIMITED_WRITER_H_
