// The run's two output files and the exact text of their records: one
// header record per volume title in <TapeName>.HED, one record per file in
// <TapeName>.FIL.
#ifndef KESTRIX_LISTING_CATALOGUE_WRITER_H_
#define KESTRIX_LISTING_CATALOGUE_WRITER_H_

#include <string>
#include <string_view>

#include "frame/run_settings.h"
#include "listing/listing_fields.h"

namespace kestrix {

class FileChannels;

inline constexpr int kListingChannel = 1;
inline constexpr int kCatalogueChannel = 2;
inline constexpr int kHeaderChannel = 3;

// The texts between fields, from the quote character.
struct Separators {
  std::string QuoteMark;
  std::string FieldJoin;
  std::string QuoteComma;
  std::string CommaQuote;
};

Separators PrepareSeparators(std::string_view quote_char);

class CatalogueWriter {
 public:
  CatalogueWriter(const RunSettings& settings, FileChannels& channels)
      : settings_(settings), channels_(channels) {}

  void PrepareSeparators() {
    separators_ = kestrix::PrepareSeparators(settings_.QuoteChar);
    prefix_valid_ = false;
  }
  // Creates or empties the catalogue file, then (without /M) the header
  // file.
  void OpenOutputs();
  // A Title line: the header record is rebuilt, and written without /M.
  void OnTitleLine(const ListingFields& fields);
  void OnFileLine(const ListingFields& volume, const FileFields& file);
  void CloseOutputs();

  const std::string& HeaderRecord() const { return header_record_; }

 private:
  const RunSettings& settings_;
  FileChannels& channels_;
  Separators separators_;
  std::string header_record_;
  // What starts every file record: without /M the tape and volume fields,
  // with /M the header record; rebuilt when they change.
  void BuildPrefix(const ListingFields& volume);
  std::string prefix_;
  std::string prefix_volume_;
  bool prefix_valid_ = false;
  std::string record_;  // reused for every file record
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CATALOGUE_WRITER_H_
