// The run's two output files and the exact text of their records: one
// header record per volume title in <TapeName>.HED, one record per file in
// <TapeName>.FIL, in one of two formats chosen once for the run.
#ifndef KESTRIX_LISTING_CATALOGUE_WRITER_H_
#define KESTRIX_LISTING_CATALOGUE_WRITER_H_

#include <memory>
#include <string>
#include <string_view>

#include "listing/listing_fields.h"

namespace kestrix {

class OutputChannel;

// What the records and the file names are made from.
struct CatalogueSettings {
  // The command line's first token in full, upper-cased: written in every
  // record.
  std::string tape_arg;
  // Its first 8 characters, which name the two files and the listings.
  std::string tape_name;
  std::string quote_char;   // 0 or 1 character enclosing text fields
  bool merge = false;       // volume fields in every file record; no .HED
  bool split_name = false;  // file name and extension in two fields
  bool csv = false;         // CSV for today's tools in place of the above
};

// Writes records to the catalogue and header channels it is given; it
// opens and closes them, and keeps the settings it was made with.
class CatalogueWriter {
 public:
  virtual ~CatalogueWriter() = default;
  CatalogueWriter(const CatalogueWriter&) = delete;
  CatalogueWriter& operator=(const CatalogueWriter&) = delete;

  // Creates or empties the catalogue file, then (without /M) the header
  // file; with /C each then begins with its header row.
  void OpenOutputs();
  // A Volume line: the volume number of the file records is taken from the
  // fields again at the next File line.
  virtual void OnVolumeLine() = 0;
  // A Title line: the header record is rebuilt, and written without /M.
  virtual void OnTitleLine(const ListingFields& fields) = 0;
  // The file record; its volume fields are those of the fields at the
  // first File line after a Volume or Title line (or the first of all).
  virtual void OnFileLine(const ListingFields& volume,
                          const FileFields& file) = 0;
  void CloseOutputs();

  // The latest header record, without its line end.
  const std::string& HeaderRecord() const { return header_record_; }

 protected:
  CatalogueWriter(const CatalogueSettings& settings, OutputChannel& catalogue,
                  OutputChannel& header)
      : settings_(settings), catalogue_(catalogue), header_(header) {}

  // The first line of each file, written as the files are opened.
  virtual void WriteHeaderRows() {}
  // The header record, once rebuilt, into the header file without /M.
  void WriteHeaderRecord();

  const CatalogueSettings settings_;
  OutputChannel& catalogue_;
  OutputChannel& header_;
  std::string header_record_;
};

// The writer of the run's format: CSV with /C, delimited records without.
std::unique_ptr<CatalogueWriter> MakeCatalogueWriter(
    const CatalogueSettings& settings, OutputChannel& catalogue,
    OutputChannel& header);

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CATALOGUE_WRITER_H_
