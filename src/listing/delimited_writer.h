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
#include "runtime/control_bytes.h"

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

// Built into the listing reader's loop for this format, as nearly every
// line is a File line.
[[gnu::always_inline]] inline void DelimitedWriter::OnFileLine(
    const ListingFields& volume, const FileFields& file) {
  if (!prefix_valid_) BuildPrefix(volume);
  WriteRecord(
      catalogue_, record_, FileRecordRoom(file),
      [&](char* out, const char* limit) __attribute__((always_inline)) {
        return PutFileRecord(out, file, limit);
      });
}

// What PutFileRecord may write, piece by piece, the spare bytes of the
// prefix and of the separators included: the name's pieces are no longer
// than the name, and there are at most six separators.
inline std::size_t DelimitedWriter::FileRecordRoom(
    const FileFields& file) const {
  return prefix_.Room() + file.file_dir.size() + file.file_name.size() +
         file.file_date.size() + file.file_time.size() +
         file.file_am_pm.size() + SizeRoom(file.size_column) +
         6 * ShortText::kRoom + kRecordEnd.size();
}

[[gnu::always_inline]] inline char* DelimitedWriter::PutFileRecord(
    char* out, const FileFields& file, const char* limit) const {
  std::string_view base = file.file_name;
  std::string_view extension;
  bool split = settings_.split_name;
  if (split) {
    SplitName name = SplitFileName(base, file.file_date);
    base = name.base;
    extension = name.extension;
  }
  // Copies the compiler can keep in registers: the stores into the output
  // might otherwise change the members, for all it knows.
  const ShortText join = field_join_;
  const ShortText quote_comma = quote_comma_;
  out = prefix_.Put(out, limit);
  out = PutText(out, file.file_dir, limit);
  out = PutShort(out, join, limit);
  out = PutText(out, base, limit);
  if (split) {
    out = PutShort(out, join, limit);
    out = PutText(out, extension, limit);
  }
  out = PutShort(out, join, limit);
  out = PutColumn<kFileColumns.date.width>(out, file.file_date, limit);
  out = PutShort(out, join, limit);
  out = PutColumn<kFileColumns.time.width>(out, file.file_time, limit);
  out = PutShort(out, join, limit);
  out = PutColumn<kFileColumns.am_pm.width>(out, file.file_am_pm, limit);
  out = PutShort(out, quote_comma, limit);
  out = PutFileSize(out, file.size_column, file.file_date, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_DELIMITED_WRITER_H_
