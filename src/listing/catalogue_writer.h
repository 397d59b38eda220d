// The run's two output files and the exact text of their records: one
// header record per volume title in <TapeName>.HED, one record per file in
// <TapeName>.FIL.
#ifndef KESTRIX_LISTING_CATALOGUE_WRITER_H_
#define KESTRIX_LISTING_CATALOGUE_WRITER_H_

#include <optional>
#include <string>
#include <string_view>

#include "listing/csv_records.h"
#include "listing/listing_fields.h"

namespace kestrix {

class FileChannel;

// What the records and the file names are made from.
struct CatalogueSettings {
  std::string TapeArg;    // the tape name as given, written in every record
  std::string TapeName;   // names the two files
  std::string QuoteChar;  // 0 or 1 character enclosing text fields
  int Merge = 0;          // volume fields in every file record; no .HED
  int SplitName = 0;      // file name and extension in two fields
  int Csv = 0;            // CSV for today's tools in place of the above
};

// The texts between fields, from the quote character.
struct Separators {
  std::string QuoteMark;
  std::string FieldJoin;
  std::string QuoteComma;
  std::string CommaQuote;
};

Separators PrepareSeparators(std::string_view quote_char);

// Writes records to the catalogue and header channels it is given; it
// opens and closes them, and keeps the settings it was made with.
class CatalogueWriter {
 public:
  CatalogueWriter(const CatalogueSettings& settings, FileChannel& catalogue,
                  FileChannel& header);

  // Creates or empties the catalogue file, then (without /M) the header
  // file; with /C each then begins with its header row.
  void OpenOutputs();
  // A Volume line: the volume number of the file records is taken from the
  // fields again at the next File line.
  void OnVolumeLine();
  // A Title line: the header record is rebuilt, and written without /M.
  void OnTitleLine(const ListingFields& fields);
  // The file record; its volume fields are those of the fields at the
  // first File line after a Volume or Title line (or the first of all).
  void OnFileLine(const ListingFields& volume, const FileFields& file);
  void CloseOutputs();

  const std::string& HeaderRecord() const { return header_record_; }

 private:
  // A separator of at most three bytes, kept so that it can be copied as
  // four: the output always has room for that one byte more.
  struct ShortText {
    char bytes[4] = {};
    std::size_t size = 0;
  };
  static ShortText Short(std::string_view text);
  static char* Put(char* out, ShortText text);
  char* PutPrefix(char* out) const;
  char* PutFileRecord(char* out, const FileFields& file) const;
  std::size_t FileRecordBound(const FileFields& file) const;
  // What starts every file record: without /M the tape and volume fields,
  // with /M the header record; rebuilt at the first File line after a
  // Volume or Title line.
  void BuildPrefix(const ListingFields& volume);

  const CatalogueSettings settings_;
  FileChannel& catalogue_;
  FileChannel& header_;
  const Separators separators_;
  const ShortText field_join_;
  const ShortText quote_comma_;
  std::string header_record_;
  // The prefix followed by spare bytes up to a whole number of blocks of
  // kPrefixBlock, which it is copied in.
  static constexpr std::size_t kPrefixBlock = 16;
  std::string prefix_;
  std::size_t prefix_size_ = 0;
  bool prefix_valid_ = false;  // never with /C
  std::string record_;  // a record too long to build in the output buffer
  std::optional<CsvRecords> csv_;  // with /C: the records are built there
};

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CATALOGUE_WRITER_H_
