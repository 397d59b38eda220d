#include "listing/csv_writer.h"

#include <string_view>

#include "listing/csv_records.h"
#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/output_channel.h"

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

// The room of a file record's date, time and size, its six commas and its
// end.
constexpr std::size_t kFixedFieldsRoom =
    CsvRoom(kFileColumns.date.width) +
    CsvRoom(kFileColumns.time.width + 1 + kFileColumns.am_pm.width) +
    kFileColumns.size.width + 1 + 6 + kRecordEnd.size();

std::string FileHeaderRow(bool merge, bool split_name) {
  std::string row(merge ? kVolumeFields : "tape,volume");
  row += ',';
  row += split_name ? kSplitFileFields : kFileFields;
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

CsvWriter::CsvWriter(const CatalogueSettings& settings,
                     OutputChannel& catalogue, OutputChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      tape_(Built(CsvRoom(settings.tape_arg.size()),
                  [&](char* out, const char* limit) {
                    return PutCsvText(out, settings.tape_arg, limit);
                  })),
      file_header_row_(FileHeaderRow(settings.merge, settings.split_name)) {
  header_record_ = kNoVolume;
}

void CsvWriter::WriteHeaderRows() {
  catalogue_.Write(file_header_row_);
  if (!settings_.merge) {
    header_.Write(kVolumeFields);
    header_.Write(kRecordEnd);
  }
}

void CsvWriter::OnVolumeLine() { prefix_valid_ = false; }

void CsvWriter::OnTitleLine(const ListingFields& f) {
  std::size_t room =
      tape_.size() + CsvRoom(f.vol_number.size()) + CsvRoom(f.vol_info.size()) +
      CsvRoom(f.vol_serial.size()) + CsvRoom(f.created_date.size()) +
      CsvRoom(f.created_time.size() + 1 + f.created_am_pm.size()) +
      CsvRoom(f.created_info.size()) + CsvRoom(f.volume_title.size()) + 7;
  header_record_ = Built(room, [&](char* out, const char* limit) {
    out = PutText(out, tape_, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvNumber(out, f.vol_number, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvText(out, f.vol_info, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvNumber(out, f.vol_serial, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvDate(out, f.created_date, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvTime(out, f.created_time, f.created_am_pm, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvText(out, f.created_info, limit);
    out = PutByte(out, ',', limit);
    return PutCsvText(out, f.volume_title, limit);
  });
  prefix_valid_ = false;
  WriteHeaderRecord();
}

void CsvWriter::BuildPrefix(const ListingFields& volume) {
  if (settings_.merge) {
    prefix_ = header_record_ + ",";
  } else {
    std::size_t room = tape_.size() + CsvRoom(volume.vol_number.size()) + 2;
    prefix_ = Built(room, [&](char* out, const char* limit) {
      out = PutText(out, tape_, limit);
      out = PutByte(out, ',', limit);
      out = PutCsvNumber(out, volume.vol_number, limit);
      out = PutByte(out, ',', limit);
      return out;
    });
  }
  prefix_valid_ = true;
}

void CsvWriter::OnFileLine(const ListingFields& volume,
                           const FileFields& file) {
  if (!prefix_valid_) BuildPrefix(volume);
  SplitName name = settings_.split_name ? SplitAtDot(file.file_name)
                                        : SplitName{file.file_name, {}};
  // At most what PutFileRecord writes: the prefix, the pieces of the
  // directory and the name, and the date, time and size, each no wider than
  // its column, with six commas and the record end.
  std::size_t bound = prefix_.size() + CsvRoom(file.file_dir.size()) +
                      CsvRoom(name.base.size()) +
                      CsvRoom(name.extension.size()) + kFixedFieldsRoom;
  WriteRecord(
      catalogue_, record_,
      bound, [&](char* out, const char* limit) __attribute__((always_inline)) {
        return PutFileRecord(out, file, name.base, name.extension, limit);
      });
}

[[gnu::always_inline]] inline char* CsvWriter::PutFileRecord(
    char* out, const FileFields& file, std::string_view base,
    std::string_view extension, const char* limit) const {
  out = PutText(out, prefix_, limit);
  // The directory and the name were cut without their trailing spaces;
  // only the part of a name before its dot may end in one.
  out = PutCsvTrimmedText(out, file.file_dir, limit);
  out = PutByte(out, ',', limit);
  if (settings_.split_name) {
    out = PutCsvText(out, base, limit);
    out = PutByte(out, ',', limit);
    out = PutCsvTrimmedText(out, extension, limit);
    out = PutByte(out, ',', limit);
  } else {
    out = PutCsvTrimmedText(out, base, limit);
    out = PutByte(out, ',', limit);
  }
  out = PutCsvDate(out, file.file_date, limit);
  out = PutByte(out, ',', limit);
  out = PutCsvTime(out, file.file_time, file.file_am_pm, limit);
  out = PutByte(out, ',', limit);
  out = PutSize(out, file.size_column, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix
