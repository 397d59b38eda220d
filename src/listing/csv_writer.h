// The records of /C, for today's CSV readers: under a header row of field
// names, each record's fields as csv_records.h writes them.
#ifndef KESTRIX_LISTING_CSV_WRITER_H_
#define KESTRIX_LISTING_CSV_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/catalogue_writer.h"
#include "listing/csv_records.h"
#include "listing/listing_fields.h"
#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"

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
  // What starts every file record up to its name: the prefix, then the
  // directory's field and its comma. A listing gives the files of one
  // directory one after another, so it is built again only for a File
  // line whose directory is not the one before's, or whose prefix is to
  // be rebuilt.
  void BuildLead(const ListingFields& volume, std::string_view dir);
  char* PutFileRecord(char* out, const FileFields& file,
                      const char* limit) const;

  const std::string tape_;  // the tape field as written
  const std::string file_header_row_;
  std::string prefix_;
  bool prefix_valid_ = false;  // false also when the lead is to be rebuilt
  std::string lead_dir_;       // the directory the lead was built for
  std::string lead_text_;      // where the lead is built
  BlockText lead_;
  std::string record_;  // a record too long to build in the output buffer
};

// The room of a file record's date, time and size, the commas of a record
// (six at most) and its end.
inline constexpr std::size_t kCsvFixedFieldsRoom =
    CsvRoom(kFileColumns.date.width) +
    CsvRoom(kFileColumns.time.width + 1 + kFileColumns.am_pm.width) +
    kFileColumns.size.width + 1 + 6 + kRecordEnd.size();
// The room after the pieces of a name holds what each of them may need.
static_assert(kCsvFixedFieldsRoom >= kCsvNameRoom);

// Built into the listing reader's loop for this format, as nearly every
// line is a File line.
[[gnu::always_inline]] inline void CsvWriter::OnFileLine(
    const ListingFields& volume, const FileFields& file) {
  if (!prefix_valid_ || !SameText(file.file_dir, lead_dir_)) {
    BuildLead(volume, file.file_dir);
  }
  // At most what PutFileRecord writes: the lead with its spare bytes, the
  // pieces of the name (two with /S, which take no more than the whole
  // name and an empty piece), and the date, time and size, each no wider
  // than its column, with their commas and the record end; from each
  // piece of the name on there are more than kCsvNameRoom bytes.
  std::size_t bound = lead_.Room() + CsvRoom(file.file_name.size()) +
                      CsvRoom(0) + kCsvFixedFieldsRoom;
  WriteRecord(
      catalogue_, record_,
      bound, [&](char* out, const char* limit) __attribute__((always_inline)) {
        return PutFileRecord(out, file, limit);
      });
}

[[gnu::always_inline]] inline char* CsvWriter::PutFileRecord(
    char* out, const FileFields& file, const char* limit) const {
  out = lead_.Put(out, limit);
  // The name was cut without its trailing spaces; only the part of it
  // before its dot may end in one.
  if (settings_.split_name) {
    SplitName name = SplitFileName(file.file_name, file.file_date);
    out = PutCsvNameText(out, TrimRight(name.base), file.file_name,
                         file.file_date, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvNameText(out, name.extension, file.file_name, file.file_date,
                         limit);
    out = PutByte(out, ',', limit);
  } else {
    out = PutCsvNameText(out, file.file_name, file.file_name, file.file_date,
                         limit);
    out = PutByte(out, ',', limit);
  }
  out = PutCsvDate(out, file.file_date, limit);
  out = PutByte(out, ',', limit);
  out = PutCsvTime(out, file.file_time, file.file_am_pm, limit);
  out = PutByte(out, ',', limit);
  out = PutFileSize(out, file.size_column, file.file_date, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_CSV_WRITER_H_
