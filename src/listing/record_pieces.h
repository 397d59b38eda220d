// Pieces of the catalogue records, copied into the room a record is built
// in, in place in the output buffer: each returns the end of what it put.
// `limit` is the end of that room; a piece never writes past it.
#ifndef KESTRIX_LISTING_RECORD_PIECES_H_
#define KESTRIX_LISTING_RECORD_PIECES_H_

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "listing/listing_fields.h"
#include "runtime/file_channel.h"

namespace kestrix {

// Most pieces are short: those of 4 to 32 bytes are copied as two blocks
// of a fixed size that overlap in the middle, which needs no call and
// reads and writes nothing outside the piece. An empty piece may have no
// data at all, which memcpy must not be given.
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

// A file name as /S writes it: what stands before its first dot, and what
// after it; a name without a dot has no extension.
struct SplitName {
  std::string_view base;
  std::string_view extension;
};

inline SplitName SplitAtDot(std::string_view name) {
  SplitName split{name, {}};
  std::size_t dot = name.find('.');
  if (dot != name.npos) {
    split.extension = name.substr(dot + 1);
    split.base = name.substr(0, dot);
  }
  return split;
}

// Writes a record of at most `bound` bytes, built by `put(out, limit)`
// where it will be written out, in the output buffer; only a record of
// very long fields goes through `spare`, a string of its own.
template <typename Put>
[[gnu::always_inline]] inline void WriteRecord(FileChannel& file,
                                               std::string& spare,
                                               std::size_t bound, Put put) {
  if (bound > kOutputSpace) {
    spare.resize(bound);
    char* start = spare.data();
    char* end = put(start, start + bound);
    file.Write({start, static_cast<std::size_t>(end - start)});
    return;
  }
  char* start = file.Space();
  char* end = put(start, start + bound);
  std::size_t count = static_cast<std::size_t>(end - start);
  assert(count <= bound);
  file.Commit(count);
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_RECORD_PIECES_H_
