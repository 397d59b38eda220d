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
  DelimitedWriter(const CatalogueSettings& settings, FileChannel& catalogue,
                  FileChannel& header);

  void OnVolumeLine() override;
  void OnTitleLine(const ListingFields& fields) override;
  void OnFileLine(const ListingFields& volume, const FileFields& file) override;

 private:
  // A separator of at most three bytes, kept so that it can be copied as
  // four: the output always has room for that one byte more.
  struct ShortText {
    char bytes[4] = {};
    std::size_t size = 0;
  };
  static ShortText Short(std::string_view text);
  static char* Put(char* out, ShortText text, const char* limit);
  char* PutPrefix(char* out, const char* limit) const;
  char* PutFileRecord(char* out, const FileFields& file,
                      const char* limit) const;
  std::size_t FileRecordBound(const FileFields& file) const;
  // What starts every file record: without /M the tape and volume fields,
  // with /M the header record; rebuilt at the first File line after a
  // Volume or Title line.
  void BuildPrefix(const ListingFields& volume);

  const Separators separators_;
  const ShortText field_join_;
  const ShortText quote_comma_;
  // The prefix followed by spare bytes up to a whole number of blocks of
  // kPrefixBlock, which it is copied in.
  static constexpr std::size_t kPrefixBlock = 16;
  std::string prefix_;
  std::size_t prefix_size_ = 0;
  bool prefix_valid_ = false;
  std::string record_;  // a record too long to build in the output buffer
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_DELIMITED_WRITER_H_
