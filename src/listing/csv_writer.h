// The records of /C, for today's CSV readers: under a header row of field
// names, each record's fields as csv_records.h writes them.
#ifndef KESTRIX_LISTING_CSV_WRITER_H_
#define KESTRIX_LISTING_CSV_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"

namespace kestrix {

class CsvWriter final : public CatalogueWriter {
 public:
  // The records have the fields of the volume before those of each file
  // with /M, and the file name in two fields with /S. Before the first
  // Title line the volume's fields are all empty, as the header record is
  // without /C.
  CsvWriter(const CatalogueSettings& settings, OutputChannel& catalogue,
            OutputChannel& header);

  void OnVolumeLine() override;
  void OnTitleLine(const ListingFields& fields) override;
  void OnFileLine(const ListingFields& volume, const FileFields& file) override;

 private:
  void WriteHeaderRows() override;
  // What starts every file record, its comma included: without /M the tape
  // and volume fields, with /M the header record; rebuilt at the first
  // File line after a Volume or Title line.
  void BuildPrefix(const ListingFields& volume);
  char* PutFileRecord(char* out, const FileFields& file, std::string_view base,
                      std::string_view extension, const char* limit) const;

  const std::string tape_;  // the tape field as written
  const std::string file_header_row_;
  std::string prefix_;
  bool prefix_valid_ = false;
  std::string record_;  // a record too long to build in the output buffer
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_WRITER_H_
