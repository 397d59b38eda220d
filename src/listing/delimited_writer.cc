#include "listing/delimited_writer.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "listing/control_bytes.h"
#include "runtime/file_channel.h"

namespace kestrix {
namespace {

// Most pieces are short: those of 4 to 32 bytes are copied as two blocks
// of a fixed size that overlap in the middle, which needs no call and
// reads and writes nothing outside the piece. An empty piece may have no
// data at all, which memcpy must not be given. `limit` is the end of the
// room the record is built in.
inline char* PutText(char* out, std::string_view piece,
                     [[maybe_unused]] const char* limit) {
  const char* from = piece.data();
  std::size_t size = piece.size();
  assert(size <= static_cast<std::size_t>(limit - out));
  if (size >= 16 && size <= 32) {
    std::memcpy(out, from, 16);
    std::memcpy(out + size - 16, from + size - 16, 16);
  } else if (size >= 8 && size < 16) {
    std::memcpy(out, from, 8);
    std::memcpy(out + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    std::memcpy(out, from, size);
  }
  return out + size;
}

// Date, time and mark have their width on every File line: copied as a
// block of that width when they have it.
template <std::size_t kWidth>
inline char* PutColumn(char* out, std::string_view piece, const char* limit) {
  if (piece.size() != kWidth) return PutText(out, piece, limit);
  assert(kWidth <= static_cast<std::size_t>(limit - out));
  std::memcpy(out, piece.data(), kWidth);
  return out + kWidth;
}

// 1 for the codes of the digits 0 to 9, 0 for every other byte.
constexpr std::array<unsigned char, 256> kIsDigit = [] {
  std::array<unsigned char, 256> digits{};
  for (int c = '0'; c <= '9'; ++c) digits[c] = 1;
  return digits;
}();

// How many of the eight bytes from `bytes` are spaces before any other:
// with each space made a zero byte, the zero bits below the first one set
// (in memory order) count them.
inline int LeadingSpaces(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  word ^= 0x2020202020202020u;
  int zero_bits = std::endian::native == std::endian::little
                      ? std::countr_zero(word)
                      : std::countl_zero(word);
  return zero_bits / 8;
}

// Stores the byte and moves past it only when it is a digit, so that
// dropping the other bytes costs no branch.
inline char* KeepDigit(char* out, char byte) {
  *out = byte;
  return out + kIsDigit[static_cast<unsigned char>(byte)];
}

// The column's digits without its separators and leading zeros: the
// number's decimal text, "0" when there is none. Everything before the
// first digit 1 to 9 is dropped (spaces, separators, zeros), and after it
// every byte but the digits.
inline char* PutSizeDigits(char* out, std::string_view column) {
  std::size_t i = 0;
  while (i < column.size() && (column[i] < '1' || column[i] > '9')) ++i;
  if (i == column.size()) {
    *out = '0';
    return out + 1;
  }
  for (; i < column.size(); ++i) out = KeepDigit(out, column[i]);
  return out;
}

// The size from its column, which on a File line is whole: spaces, then
// the number with a separator every three digits. When the column's first
// digit is not a zero, its digits as they stand are the size: they are
// kept from where the leading spaces end (skipped eight at a time), the
// last eight bytes, which hold most sizes, by a loop of fixed length that
// the compiler unrolls without a test per byte. Any other column goes by
// PutSizeDigits.
inline char* PutSize(char* out, std::string_view column,
                     [[maybe_unused]] const char* limit) {
  // One byte is stored for each of the column's, or the one "0".
  assert(column.size() + 1 <= static_cast<std::size_t>(limit - out));
  constexpr std::size_t kColumnWidth = kFileColumns.size.width;
  constexpr std::size_t kLastEight = kColumnWidth - 8;
  if (column.size() == kColumnWidth) {
    const char* bytes = column.data();
    char* end = out;
    std::size_t spaces = static_cast<std::size_t>(LeadingSpaces(bytes));
    for (std::size_t i = spaces; i < kLastEight; ++i) {
      end = KeepDigit(end, bytes[i]);
    }
    for (std::size_t i = kLastEight; i < kColumnWidth; ++i) {
      end = KeepDigit(end, bytes[i]);
    }
    if (end != out && *out != '0') return end;
  }
  return PutSizeDigits(out, column);
}

}  // namespace

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  return {q, q + "," + q, q + ",", "," + q};
}

DelimitedWriter::DelimitedWriter(const CatalogueSettings& settings,
                                 FileChannel& catalogue, FileChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      separators_(PrepareSeparators(settings.QuoteChar)),
      field_join_(Short(separators_.FieldJoin)),
      quote_comma_(Short(separators_.QuoteComma)) {}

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
  r += s.QuoteMark;
  r += settings_.TapeArg;
  r += s.QuoteComma;
  r += f.VolNumber;
  r += s.CommaQuote;
  r += f.VolInfo;
  r += s.QuoteComma;
  r += f.VolDigits;
  r += s.CommaQuote;
  r += f.CreatedDate;
  r += s.FieldJoin;
  r += f.CreatedTime;
  r += s.FieldJoin;
  r += f.CreatedAmPm;
  r += s.FieldJoin;
  r += f.CreatedInfo;
  r += s.FieldJoin;
  r += f.VolumeTitle;
  r += s.QuoteMark;
  WriteHeaderRecord();
}

void DelimitedWriter::OnVolumeLine() { prefix_valid_ = false; }

void DelimitedWriter::BuildPrefix(const ListingFields& volume) {
  const Separators& s = separators_;
  if (settings_.Merge == 0) {
    prefix_ = s.QuoteMark + settings_.TapeArg + s.QuoteComma +
              volume.VolNumber + s.CommaQuote;
  } else {
    prefix_ = header_record_ + s.CommaQuote;
  }
  prefix_size_ = prefix_.size();
  prefix_.resize((prefix_size_ + kPrefixBlock - 1) / kPrefixBlock *
                 kPrefixBlock);
  prefix_valid_ = true;
}

void DelimitedWriter::OnFileLine(const ListingFields& volume,
                                 const FileFields& file) {
  if (!prefix_valid_) BuildPrefix(volume);
  // Built where it will be written out; only a record of very long fields
  // goes through a string of its own.
  std::size_t bound = FileRecordBound(file);
  if (bound > kOutputSpace) {
    record_.resize(bound);
    char* start = record_.data();
    char* end = PutFileRecord(start, file, start + bound);
    catalogue_.Write({start, static_cast<std::size_t>(end - start)});
    return;
  }
  char* start = catalogue_.Space();
  char* end = PutFileRecord(start, file, start + bound);
  std::size_t count = static_cast<std::size_t>(end - start);
  assert(count <= bound);
  catalogue_.Commit(count);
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
  return prefix_.size() + file.FileDir.size() + file.FileName.size() +
         file.FileDate.size() + file.FileTime.size() + file.FileAmPm.size() +
         file.SizeColumn.size() + 1 + 6 * sizeof(ShortText::bytes) +
         kRecordEnd.size();
}

[[gnu::always_inline]] inline char* DelimitedWriter::PutFileRecord(
    char* out, const FileFields& file, const char* limit) const {
  std::string_view base = file.FileName;
  std::string_view extension;
  bool split = settings_.SplitName == 1;
  if (split) {
    std::size_t dot = base.find('.');
    if (dot != base.npos) {
      extension = base.substr(dot + 1);
      base = base.substr(0, dot);
    }
  }
  // Copies the compiler can keep in registers: the stores into the output
  // might otherwise change the members, for all it knows.
  const ShortText join = field_join_;
  const ShortText quote_comma = quote_comma_;
  out = PutPrefix(out, limit);
  out = PutText(out, file.FileDir, limit);
  out = Put(out, join, limit);
  out = PutText(out, base, limit);
  if (split) {
    out = Put(out, join, limit);
    out = PutText(out, extension, limit);
  }
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.date.width>(out, file.FileDate, limit);
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.time.width>(out, file.FileTime, limit);
  out = Put(out, join, limit);
  out = PutColumn<kFileColumns.am_pm.width>(out, file.FileAmPm, limit);
  out = Put(out, quote_comma, limit);
  out = PutSize(out, file.SizeColumn, limit);
  return PutColumn<kRecordEnd.size()>(out, kRecordEnd, limit);
}

}  // namespace kestrix
