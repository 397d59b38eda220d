/*
 * Builds the CSV header rows, the volume records and the opening fields of the file records. A
 * Title line rebuilds header_record_, which goes to the header file or, with /M, into each file
 * record's prefix. The prefix is kept between files; Volume and Title lines only mark it stale,
 * and BuildLead rebuilds it when next needed, then adds the directory.
 */
#include "listing/csv_writer.h"

#include <string_view>

#include "listing/csv_records.h"
#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/output_channel.h"

namespace kestrix {
namespace {

// The names stand in the order in which OnTitleLine puts the fields; a change to one needs the
// same change to the other.
constexpr std::string_view kVolumeFields =
    "tape,volume,info,serial,created_date,created_time,created_by,title";
// The file fields after the volume's (with /M) or after tape and volume.
constexpr std::string_view kFileFields = "directory,name,date,time,size";
constexpr std::string_view kSplitFileFields =
    "directory,name,extension,date,time,size";
// The volume record before the first Title line: every field empty.
constexpr std::string_view kNoVolume = "\"\",,\"\",,\"\",\"\",\"\",\"\"";

// Without switches the row has 7 columns (2 + 5); /M makes it 13 (8 + 5), and /S adds one for the
// extension.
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
  // The room is an upper bound, cut back to what was put: for the tape "TAPE" CsvRoom gives 15
  // bytes, of which 6 are kept with the quotes.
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
  // With /M, files listed before any Title line still get all eight volume columns, so their rows
  // match the header row.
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
  // The 7 is for the commas between the eight fields. The time counts one byte more, for the space
  // PutAnyTime may put before the mark.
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
  // With /M the prefix is a copy of the header record just replaced, so it must be built again.
  prefix_valid_ = false;
  WriteHeaderRecord();
}

void CsvWriter::BuildPrefix(const ListingFields& volume) {
  if (settings_.merge) {
    // The volume fields come from the last Title line here, not from `volume`.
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

// Without /M, tape "TAPE", volume 2 and directory "\DOS" give the lead "TAPE",2,"\DOS", with its
// closing comma, ready for the name.
void CsvWriter::BuildLead(const ListingFields& volume, std::string_view dir) {
  if (!prefix_valid_) BuildPrefix(volume);
  // The directory was cut without its trailing spaces.
  std::size_t room = prefix_.size() + CsvRoom(dir.size()) + 1;
  lead_text_.resize(room);
  char* start = lead_text_.data();
  char* out = PutText(start, prefix_, start + room);
  out = PutCsvTrimmedText(out, dir, start + room);
  out = PutByte(out, ',', start + room);
  // Cut to the bytes written before lead_.Set, which would otherwise be given the unused room as
  // well.
  lead_text_.resize(static_cast<std::size_t>(out - start));
  lead_.Set(lead_text_);
  lead_dir_.assign(dir);
}

}  // namespace kestrix
