#include "listing/delimited_writer.h"

#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/output_channel.h"

namespace kestrix {

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  return {q, q + "," + q, q + ",", "," + q};
}

DelimitedWriter::DelimitedWriter(const CatalogueSettings& settings,
                                 OutputChannel& catalogue,
                                 OutputChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      separators_(PrepareSeparators(settings.quote_char)),
      field_join_(separators_.field_join),
      quote_comma_(separators_.quote_comma) {}

void DelimitedWriter::OnTitleLine(const ListingFields& f) {
  const Separators& s = separators_;
  std::string& r = header_record_;
  r.clear();
  prefix_valid_ = false;
  r += s.quote_mark;
  r += settings_.tape_arg;
  r += s.quote_comma;
  r += f.vol_number;
  r += s.comma_quote;
  r += f.vol_info;
  r += s.quote_comma;
  r += f.vol_digits;
  r += s.comma_quote;
  r += f.created_date;
  r += s.field_join;
  r += f.created_time;
  r += s.field_join;
  r += f.created_am_pm;
  r += s.field_join;
  r += f.created_info;
  r += s.field_join;
  r += f.volume_title;
  r += s.quote_mark;
  WriteHeaderRecord();
}

void DelimitedWriter::OnVolumeLine() { prefix_valid_ = false; }

void DelimitedWriter::BuildPrefix(const ListingFields& volume) {
  const Separators& s = separators_;
  if (!settings_.merge) {
    prefix_ = BlockText(s.quote_mark + settings_.tape_arg + s.quote_comma +
                        volume.vol_number + s.comma_quote);
  } else {
    prefix_ = BlockText(header_record_ + s.comma_quote);
  }
  prefix_valid_ = true;
}

void DelimitedWriter::OnFileLine(const ListingFields& volume,
                                 const FileFields& file) {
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
    SplitName name = SplitAtDot(base);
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
  out = PutSize(out, file.size_column, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix
