#include "listing/csv_writer.h"

#include <cassert>
#include <string_view>

#include "listing/control_bytes.h"
#include "listing/csv_records.h"
#include "listing/record_pieces.h"
#include "runtime/file_channel.h"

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

// The text `put` puts into a room of `room` bytes, given its start and its
// limit.
template <typename Put>
std::string Built(std::size_t room, Put put) {
  std::string text(room, '\0');
  char* end = put(text.data(), text.data() + room);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace

CsvWriter::CsvWriter(const CatalogueSettings& settings, FileChannel& catalogue,
                     FileChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      tape_(Built(CsvRoom(settings.TapeArg.size()),
                  [&](char* out, const char* limit) {
                    return PutCsvText(out, settings.TapeArg, limit);
                  })),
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

void CsvWriter::OnVolumeLine() { prefix_valid_ = false; }

void CsvWriter::OnTitleLine(const ListingFields& f) {
  std::size_t room =
      tape_.size() + CsvRoom(f.VolNumber.size()) + CsvRoom(f.VolInfo.size()) +
      CsvRoom(f.VolDigits.size()) + CsvRoom(f.CreatedDate.size()) +
      CsvRoom(f.CreatedTime.size() + 1 + f.CreatedAmPm.size()) +
      CsvRoom(f.CreatedInfo.size()) + CsvRoom(f.VolumeTitle.size()) + 7;
  header_record_ = Built(room, [&](char* out, const char* limit) {
    out = PutText(out, tape_, limit);
    *out++ = ',';
    out = PutCsvNumber(out, f.VolNumber, limit);
    *out++ = ',';
    out = PutCsvText(out, f.VolInfo, limit);
    *out++ = ',';
    out = PutCsvNumber(out, f.VolDigits, limit);
    *out++ = ',';
    out = PutCsvDate(out, f.CreatedDate, limit);
    *out++ = ',';
    out = PutCsvTime(out, f.CreatedTime, f.CreatedAmPm, limit);
    *out++ = ',';
    out = PutCsvText(out, f.CreatedInfo, limit);
    *out++ = ',';
    return PutCsvText(out, f.VolumeTitle, limit);
  });
  prefix_valid_ = false;
  WriteHeaderRecord();
}

void CsvWriter::BuildPrefix(const ListingFields& volume) {
  if (settings_.Merge == 1) {
    prefix_ = header_record_ + ",";
  } else {
    std::size_t room = tape_.size() + CsvRoom(volume.VolNumber.size()) + 2;
    prefix_ = Built(room, [&](char* out, const char* limit) {
      out = PutText(out, tape_, limit);
      *out++ = ',';
      out = PutCsvNumber(out, volume.VolNumber, limit);
      *out++ = ',';
      return out;
    });
  }
  prefix_valid_ = true;
}

void CsvWriter::OnFileLine(const ListingFields& volume,
                           const FileFields& file) {
  if (!prefix_valid_) BuildPrefix(volume);
  std::string_view base = file.FileName;
  std::string_view extension;
  if (settings_.SplitName == 1) {
    std::size_t dot = base.find('.');
    if (dot != base.npos) {
      extension = base.substr(dot + 1);
      base = base.substr(0, dot);
    }
  }
  // At most what PutFileRecord writes: the pieces, six commas, the size's
  // digits or its "0", and the record end.
  std::size_t bound = prefix_.size() + CsvRoom(file.FileDir.size()) +
                      CsvRoom(base.size()) + CsvRoom(extension.size()) +
                      CsvRoom(file.FileDate.size()) +
                      CsvRoom(file.FileTime.size() + 1 + file.FileAmPm.size()) +
                      file.SizeColumn.size() + 1 + 6 + kRecordEnd.size();
  // Built where it will be written out, as the delimited records are.
  if (bound > kOutputSpace) {
    record_.resize(bound);
    char* start = record_.data();
    char* end = PutFileRecord(start, file, base, extension, start + bound);
    catalogue_.Write({start, static_cast<std::size_t>(end - start)});
    return;
  }
  char* start = catalogue_.Space();
  char* end = PutFileRecord(start, file, base, extension, start + bound);
  std::size_t count = static_cast<std::size_t>(end - start);
  assert(count <= bound);
  catalogue_.Commit(count);
}

[[gnu::always_inline]] inline char* CsvWriter::PutFileRecord(
    char* out, const FileFields& file, std::string_view base,
    std::string_view extension, const char* limit) const {
  out = PutText(out, prefix_, limit);
  out = PutCsvText(out, file.FileDir, limit);
  *out++ = ',';
  out = PutCsvText(out, base, limit);
  *out++ = ',';
  if (settings_.SplitName == 1) {
    out = PutCsvText(out, extension, limit);
    *out++ = ',';
  }
  out = PutCsvDate(out, file.FileDate, limit);
  *out++ = ',';
  out = PutCsvTime(out, file.FileTime, file.FileAmPm, limit);
  *out++ = ',';
  out = PutSize(out, file.SizeColumn, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix
