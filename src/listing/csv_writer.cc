#include "listing/csv_writer.h"

#include <string_view>

#include "listing/control_bytes.h"
#include "listing/csv_records.h"
#include "runtime/file_channel.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::string_view kVolumeFields =
    "tape,volume,info,serial,created_date,created_time,created_by,title";
// The file fields after the volume's (with /M) or after tape and volume.
constexpr std::string_view kFileFields = "directory,name,date,time,size";
constexpr std::string_view kSplitFileFields =
    "directory,name,extension,date,time,size";
// The volume record before the first Title line: every field empty.
constexpr std::string_view kNoVolume = "\"\",,\"\",,\"\",\"\",\"\",\"\"";

std::string FileHeaderRow(int merge, int split_name) {
  std::string row(merge == 1 ? kVolumeFields : "tape,volume");
  row += ',';
  row += split_name == 1 ? kSplitFileFields : kFileFields;
  row += kRecordEnd;
  return row;
}

std::string TextField(std::string_view text) {
  std::string field;
  AppendCsvText(field, text);
  return field;
}

}  // namespace

CsvWriter::CsvWriter(const CatalogueSettings& settings, FileChannel& catalogue,
                     FileChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      tape_(TextField(settings.TapeArg)),
      file_header_row_(FileHeaderRow(settings.Merge, settings.SplitName)) {
  header_record_ = kNoVolume;
}

void CsvWriter::WriteHeaderRows() {
  catalogue_.Write(file_header_row_);
  if (settings_.Merge == 0) {
    header_.Write(kVolumeFields);
    header_.Write(kRecordEnd);
  }
}

void CsvWriter::OnTitleLine(const ListingFields& f) {
  std::string& r = header_record_;
  r = tape_;
  r += ',';
  AppendCsvNumber(r, f.VolNumber);
  r += ',';
  AppendCsvText(r, f.VolInfo);
  r += ',';
  AppendCsvNumber(r, f.VolDigits);
  r += ',';
  AppendCsvDate(r, f.CreatedDate);
  r += ',';
  AppendCsvTime(r, f.CreatedTime, f.CreatedAmPm);
  r += ',';
  AppendCsvText(r, f.CreatedInfo);
  r += ',';
  AppendCsvText(r, f.VolumeTitle);
  WriteHeaderRecord();
}

void CsvWriter::OnFileLine(const ListingFields& volume,
                           const FileFields& file) {
  std::string& r = record_;
  r.clear();
  if (settings_.Merge == 1) {
    r += header_record_;
  } else {
    r += tape_;
    r += ',';
    AppendCsvNumber(r, volume.VolNumber);
  }
  r += ',';
  AppendCsvText(r, file.FileDir);
  r += ',';
  std::string_view base = file.FileName;
  if (settings_.SplitName == 1) {
    std::size_t dot = base.find('.');
    std::string_view extension;
    if (dot != base.npos) {
      extension = base.substr(dot + 1);
      base = base.substr(0, dot);
    }
    AppendCsvText(r, base);
    r += ',';
    AppendCsvText(r, extension);
  } else {
    AppendCsvText(r, base);
  }
  r += ',';
  AppendCsvDate(r, file.FileDate);
  r += ',';
  AppendCsvTime(r, file.FileTime, file.FileAmPm);
  r += ',';
  r += DecimalText(FileSize(file.SizeColumn));
  r += kRecordEnd;
  catalogue_.Write(r);
}

}  // namespace kestrix
