#include "listing/delimited_writer.h"

#include <cassert>
#include <cstring>

#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/file_channel.h"

namespace kestrix {

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  return {q, q + "," + q, q + ",", "," + q};
}

DelimitedWriter::DelimitedWriter(const CatalogueSettings& settings,
                                 FileChannel& catalogue, FileChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      separators_(PrepareSeparators(settings.quote_char)),
      field_join_(Short(separators_.field_join)),
      quote_comma_(Short(separators_.quote_comma)) {}

DelimitedWriter::ShortText DelimitedWriter::Short(std::string_view text) {
  ShortText made;
  std::memcpy(made.bytes, text.data(), text.size());
  made.size = text.size();
  return made;
}

inline char* DelimitedWriter::Put(char* out, ShortText text,
                                  [[maybe_unused]] const char* limit) {
  assert(sizeof text.bytes <= static_cast<std::size_t>(limit - out));
  std::memcpy(out, text.bytes, sizeof text.bytes);
  return out + text.size;
}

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
    prefix_ = s.quote_mark + settings_.tape_arg + s.quote_comma +
              volume.vol_number + s.comma_quote;
  } else {
    prefix_ = header_record_ + s.comma_quote;
  }
  prefix_size_ = prefix_.size();
  prefix_.resize((prefix_size_ + kPrefixBlock - 1) / kPrefixBlock *
                 kPrefixBlock);
  prefix_valid_ = true;
}

void DelimitedWriter::OnFileLine(const ListingFields& volume,
                                 const FileFields& file) {
  if (!prefix_valid_) BuildPrefix(volume);
  WriteRecord(
      catalogue_, record_, FileRecordBound(file),
      [&](char* out, const char* limit) __attribute__((always_inline)) {
        return PutFileRecord(out, file, limit);
      });
}

// Copied in whole blocks, the spare bytes after it included: no call and
// no test of its length but the loop's.
inline char* DelimitedWriter::PutPrefix(
    char* out, [[maybe_unused]] const char* limit) const {
  const char* prefix = prefix_.data();
  std::size_t size = prefix_size_;
  assert(prefix_.size() <= static_cast<std::size_t>(limit - out));
  for (std::size_t at = 0; at < size; at += kPrefixBlock) {
    std::memcpy(out + at, prefix + at, kPrefixBlock);
  }
  return out + size;
}

// At most what PutFileRecord writes, the spare bytes of the prefix and of
// the separators included.
inline std::size_t DelimitedWriter::FileRecordBound(
    const FileFields& file) const {
  return prefix_.size() + file.file_dir.size() + file.file_name.size() +
         file.file_date.size() + file.file_time.size() +
         file.file_am_pm.size() + file.size_column.size() + 1 +
         6 * sizeof(ShortText::bytes) + kRecordEnd.size();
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
  out = PutPrefix(out, limit);
  out = PutText(out, file.file_dir, limit);
  out = Put(out, join, limit);
  out = PutText(out, base, limit);
  if (split) {
    out = Put(out, join, limit);
    out = PutText(out, extension, limit);
  }
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.date.width>(out, file.file_date, limit);
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.time.width>(out, file.file_time, limit);
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.am_pm.width>(out, file.file_am_pm, limit);
  out = Put(out, quote_comma, limit);
  out = PutSize(out, file.size_column, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix
