// The pieces the catalogue records are built from, put in place in the
// output buffer, and the one place of the byte tricks that make the
// conversion fast: overlapping copies, separators and prefixes copied as
// whole words or blocks, eight bytes looked at in one word, sixteen bytes
// of a File line (its name, its size) in one step, and on the reading side
// up to 64 bytes of a line looked at in one step for its end. The writers
// build their records from these pieces alone.
//
// Each piece is put at `out` and returns the end of what it put; `limit`
// is the end of the room the record was given (WriteRecord), and a piece
// writes nothing at or past it: KESTRIX_ROOM_CHECK holds each to that
// where random input runs. A piece reads nothing outside its own bytes,
// but for those of a File line (SplitFileName, PutFileSize, and
// PutCsvNameText of csv_records.h), which read on into the line, as each
// says.
#ifndef KESTRIX_LISTING_RECORD_PIECES_H_
#define KESTRIX_LISTING_RECORD_PIECES_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "listing/listing_fields.h"
#include "listing/room_check.h"
#include "runtime/output_channel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrix {

// The first `byte` from `from` on, before `to`; null when there is none.
// A line's end lies a few dozen bytes on, nearer than a call of memchr
// pays for: where the processor can, the bytes are looked at 64 at a
// time, then 32, then 16, each block loaded only when it lies whole before
// `to`, and the last few by memchr.
inline const char* FindByte(const char* from, const char* to, char byte) {
  std::size_t size = static_cast<std::size_t>(to - from);
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  auto found_in = [&](std::size_t block) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
  };
  for (; size - at >= 64; at += 64) {
    std::uint64_t found =
        found_in(at) | found_in(at + 16) << 16 |
        std::uint64_t{found_in(at + 32) | found_in(at + 48) << 16} << 32;
    if (found != 0) return from + at + std::countr_zero(found);
  }
  if (size - at >= 32) {
    unsigned found = found_in(at) | found_in(at + 16) << 16;
    if (found != 0) return from + at + std::countr_zero(found);
    at += 32;
  }
  if (size - at >= 16) {
    unsigned found = found_in(at);
    if (found != 0) return from + at + std::countr_zero(found);
    at += 16;
  }
#endif
  return static_cast<const char*>(std::memchr(from + at, byte, size - at));
}

// The bytes left in the room from `out`.
inline std::size_t RoomLeft(const char* out, const char* limit) {
  return static_cast<std::size_t>(limit - out);
}

// Most pieces are short: those of 4 to 32 bytes are copied as two blocks
// of a fixed size that overlap in the middle, and those of 1 to 3 byte by
// byte, which needs no call and reads and writes nothing outside the
// piece; longer ones by memcpy. An empty piece may have no data at all,
// which memcpy must not be given.
inline char* PutText(char* out, std::string_view piece, const char* limit) {
  const char* from = piece.data();
  std::size_t size = piece.size();
  KESTRIX_ROOM_CHECK(size <= RoomLeft(out, limit));
  if (size < 4) {
    if (size > 0) {
      // One to three bytes: the first, the middle and the last cover them.
      out[0] = from[0];
      out[size / 2] = from[size / 2];
      out[size - 1] = from[size - 1];
    }
  } else if (size < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + size - 4, from + size - 4, 4);
  } else if (size < 16) {
    std::memcpy(out, from, 8);
    std::memcpy(out + size - 8, from + size - 8, 8);
  } else if (size <= 32) {
    std::memcpy(out, from, 16);
    std::memcpy(out + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(out, from, size);
  }
  return out + size;
}

inline char* PutByte(char* out, char byte, const char* limit) {
  KESTRIX_ROOM_CHECK(1 <= RoomLeft(out, limit));
  *out = byte;
  return out + 1;
}

// Date, time and mark have their width on every File line: copied as a
// block of that width when they have it.
template <std::size_t kWidth>
inline char* PutColumn(char* out, std::string_view piece, const char* limit) {
  if (piece.size() != kWidth) return PutText(out, piece, limit);
  KESTRIX_ROOM_CHECK(kWidth <= RoomLeft(out, limit));
  std::memcpy(out, piece.data(), kWidth);
  return out + kWidth;
}

// A separator of at most three bytes, copied as four: the room of a
// record counts ShortText::kRoom for each, the one byte more included.
struct ShortText {
  static constexpr std::size_t kRoom = 4;
  explicit ShortText(std::string_view text) : size(text.size()) {
    KESTRIX_ROOM_CHECK(text.size() < kRoom);
    std::memcpy(bytes, text.data(), text.size());
  }
  char bytes[kRoom] = {};
  std::size_t size;
};

inline char* PutShort(char* out, ShortText text, const char* limit) {
  KESTRIX_ROOM_CHECK(ShortText::kRoom <= RoomLeft(out, limit));
  std::memcpy(out, text.bytes, ShortText::kRoom);
  return out + text.size;
}

// A text followed by spare bytes up to a whole number of blocks, copied
// block by block, the spare bytes included: no call and no test of its
// length but the loop's. Room() is what it takes.
class BlockText {
 public:
  static constexpr std::size_t kBlock = 16;
  BlockText() = default;
  explicit BlockText(std::string_view text) { Set(text); }
  // The text in place of the one before, in the same storage where it
  // fits.
  void Set(std::string_view text) {
    bytes_.assign((text.size() + kBlock - 1) / kBlock * kBlock, '\0');
    if (!text.empty()) std::memcpy(bytes_.data(), text.data(), text.size());
    size_ = text.size();
  }
  std::size_t Room() const { return bytes_.size(); }
  char* Put(char* out, const char* limit) const {
    KESTRIX_ROOM_CHECK(Room() <= RoomLeft(out, limit));
    // Held in locals: the stores into the output might change the members,
    // for all the compiler knows, and would have them read again.
    const char* from = bytes_.data();
    std::size_t size = size_;
    for (std::size_t at = 0; at < size; at += kBlock) {
      std::memcpy(out + at, from + at, kBlock);
    }
    return out + size;
  }

 private:
  std::string bytes_;
  std::size_t size_ = 0;
};

// The eight bytes from `bytes` as one word, in memory order.
inline std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The word that holds these bytes in memory, in their order.
template <std::size_t kSize>
constexpr std::uint64_t WordOf(const unsigned char (&bytes)[kSize]) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < kSize; ++i) {
    std::size_t at =
        std::endian::native == std::endian::little ? i : kSize - 1 - i;
    word |= std::uint64_t{bytes[i]} << (8 * at);
  }
  return word;
}

// Whether the two texts are the same, byte for byte. A File line's
// directory is nearly always the one of the line before: those of 8 to 32
// bytes are compared as two or four words, the last ones overlapping the
// ones before, with no call and one test of the outcome.
inline bool SameText(std::string_view a, std::string_view b) {
  std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8 && size <= 16) {
    return ((Word(x) ^ Word(y)) | (Word(x + size - 8) ^ Word(y + size - 8))) ==
           0;
  }
  if (size > 16 && size <= 32) {
    return ((Word(x) ^ Word(y)) | (Word(x + 8) ^ Word(y + 8)) |
            (Word(x + size - 16) ^ Word(y + size - 16)) |
            (Word(x + size - 8) ^ Word(y + size - 8))) == 0;
  }
  return a == b;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kTops = 0x8080808080808080u;

// The top bit of some byte is set when any byte of the eight lies outside
// "#" to "~", and of none when there is none. At the first such byte in
// the word, and only there (the bytes before it neither borrow nor
// carry), the subtraction leaves the top bit set for a byte below "#" or
// from 163 up, and the addition for a byte from 127 to 254. Below "#" are
// the control codes and the double quote, but also the space and "!": a
// text with those is not plain.
inline std::uint64_t Specials(std::uint64_t word) {
  return (word - '#' * kOnes) | (word + kOnes);
}

// The shortest text CopyIfPlain takes.
inline constexpr std::size_t kPlainCopyMinimum = 8;

// Copies a text of at least kPlainCopyMinimum bytes to `out`, eight bytes
// at a time (the last eight overlapping the ones before), and says whether
// every byte of it lies within "#" to "~", looked at as it is copied.
// Writes exactly the text's bytes, whatever the answer.
inline bool CopyIfPlain(char* out, std::string_view text) {
  const char* from = text.data();
  std::size_t size = text.size();
  KESTRIX_ROOM_CHECK(size >= kPlainCopyMinimum);
  std::uint64_t first = Word(from);
  std::memcpy(out, &first, sizeof first);
  std::uint64_t specials = Specials(first);
  for (std::size_t at = 8; at + 8 < size; at += 8) {
    std::uint64_t word = Word(from + at);
    std::memcpy(out + at, &word, sizeof word);
    specials |= Specials(word);
  }
  std::uint64_t last = Word(from + size - 8);
  std::memcpy(out + size - 8, &last, sizeof last);
  specials |= Specials(last);
  return (specials & kTops) == 0;
}

#if defined(__SSE2__)
// Copies the 16 bytes from `from` to `out`, and says whether the first
// `size` of them (at most 16) all lie within "#" to "~", as CopyIfPlain
// has it, looked at in one step. The caller has made sure that the 16
// bytes may be read and that the room holds them.
inline bool CopyBlockIfPlain(char* out, const char* from, std::size_t size) {
  KESTRIX_ROOM_CHECK(size <= 16);
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  // Compared as signed bytes, those from 128 up lie below "#".
  __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('#' - 1)),
                                _mm_cmplt_epi8(bytes, _mm_set1_epi8('~' + 1)));
  unsigned wanted = (1u << size) - 1;
  return (static_cast<unsigned>(_mm_movemask_epi8(plain)) & wanted) == wanted;
}
#endif

// Whether the eight bytes are "NN-NN-NN", each N a digit: with the
// pattern's bytes taken away (by exclusive or), a digit leaves 0 to 9 and
// a dash 0, and adding what brings 9 (for a dash 0) to 127 sets the top
// bit of a byte that is not so. `values` is what is left: where they are
// so, each digit's value (BcdOfValues).
inline bool IsDatePattern(const char* bytes, std::uint64_t& values) {
  constexpr std::uint64_t kPattern =
      WordOf({'0', '0', '-', '0', '0', '-', '0', '0'});
  constexpr std::uint64_t kToTop =
      WordOf({0x76, 0x76, 0x7F, 0x76, 0x76, 0x7F, 0x76, 0x76});
  values = Word(bytes) ^ kPattern;
  return ((values | (values + kToTop)) & kTops) == 0;
}

// Whether the eight bytes are a listing's time and its mark, "HH:MM?AM" or
// "HH:MM?PM" with any byte for the "?", the first H a 0 or 1 and the first
// M a digit from 0 to 5, looked at as IsDatePattern does; `pm` says which
// mark it is, and `values` holds each digit's value where they are so.
inline bool IsClockPattern(const char* bytes, bool& pm, std::uint64_t& values) {
  constexpr std::uint64_t kAm = WordOf({'0', '0', ':', '0', '0', 0, 'A', 'M'});
  constexpr std::uint64_t kPm = WordOf({'0', '0', ':', '0', '0', 0, 'P', 'M'});
  constexpr std::uint64_t kAnyByte = WordOf({0, 0, 0, 0, 0, 0xFF, 0, 0});
  constexpr std::uint64_t kToTop =
      WordOf({0x7E, 0x76, 0x7F, 0x7A, 0x76, 0x00, 0x7F, 0x7F});
  pm = bytes[6] == 'P';
  values = (Word(bytes) & ~kAnyByte) ^ (pm ? kPm : kAm);
  return ((values | (values + kToTop)) & kTops) == 0;
}

// The values of the two digits at bytes `at` and `at` + 1 of eight bytes
// (as IsDatePattern and IsClockPattern leave them, each from 0 to 9) as
// one byte of binary-coded decimal, the first in the upper four bits: from
// 0x00 to 0x99, in the order of the numbers they are. In memory order the
// first is the lower byte of the pair where the word is little-endian, and
// a multiplication puts both in place at once; none of their bits meet.
inline unsigned BcdOfValues(std::uint64_t values, int at) {
  if constexpr (std::endian::native == std::endian::little) {
    auto pair = static_cast<unsigned>(values >> (8 * at)) & 0xFFFF;
    return (pair * 0x1001) >> 8 & 0xFF;
  } else {
    auto pair = static_cast<unsigned>(values >> (48 - 8 * at)) & 0xFFFF;
    return (pair | pair >> 4) & 0xFF;
  }
}

// The two bytes from `bytes` as one number, in memory order: two texts of
// two bytes are the same when their numbers are.
inline std::uint16_t Word2(const char* bytes) {
  std::uint16_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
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
  std::uint64_t word = Word(bytes) ^ (' ' * kOnes);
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

// The room the size of a File line takes: one byte for each of the
// column's, or the one "0".
inline std::size_t SizeRoom(std::string_view column) {
  return column.size() + 1;
}

// The size, from its column, as the records write it: the column's digits
// as a number in decimal, "0" when there is none. On a File line the
// column is whole: spaces, then the number with a separator every three
// digits. When the column's first digit is not a zero, its digits as they
// stand are the size: they are kept from where the leading spaces end
// (skipped eight at a time), the last eight bytes, which hold most sizes,
// by a loop of fixed length that the compiler unrolls without a test per
// byte. Any other column goes by PutSizeDigits.
inline char* PutSize(char* out, std::string_view column, const char* limit) {
  KESTRIX_ROOM_CHECK(SizeRoom(column) <= RoomLeft(out, limit));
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

#if defined(__SSE2__)
// How nearly every File line prints its size: right-aligned in the
// column, after spaces, with a separator every three digits
// ("9,999,999,999"). For each byte the number may start at, the 16 bytes
// from the column's start as PutFileSize looks at them: with the pattern
// taken away byte by byte, a byte that is as the layout has it (a space
// before the number, a digit 1 to 9 first, then a digit where the number
// has one and a comma where it has a separator) leaves a difference that
// adding `to_top` leaves below 128, and every other byte does not (the
// bytes after the column are not looked at); how many digits it has; and
// where in the size its groups of three digits, from the column's bytes 2,
// 6 and 10, are put, or kSizeScratch for a group the number does not
// reach. No number starts where a separator stands: there no byte passes.
struct SizeLayout {
  alignas(16) unsigned char pattern[16];
  alignas(16) unsigned char to_top[16];
  unsigned char digits;
  unsigned char group_at[3];
};
inline constexpr std::size_t kSizeScratch = 10;
inline constexpr std::array<SizeLayout, kFileColumns.size.width> kSizeLayouts =
    [] {
      constexpr std::size_t kWidth = kFileColumns.size.width;
      // The column's digits, a bit each, the first the lowest.
      constexpr unsigned kDigitBytes = 0b1'1101'1101'1101;
      std::array<SizeLayout, kWidth> layouts{};
      for (std::size_t start = 0; start < kWidth; ++start) {
        SizeLayout& layout = layouts[start];
        if ((kDigitBytes >> start & 1) == 0) {
          // Whatever the byte, it or its sum has the top bit.
          layout.to_top[start] = 0x80;
          continue;
        }
        for (std::size_t at = 0; at < kWidth; ++at) {
          bool digit = (kDigitBytes >> at & 1) != 0;
          if (at < start) {
            layout.pattern[at] = ' ';
            layout.to_top[at] = 0x7F;
          } else if (at == start) {
            layout.pattern[at] = '1';
            layout.to_top[at] = 0x7F - 8;
          } else {
            layout.pattern[at] = digit ? '0' : ',';
            layout.to_top[at] = digit ? 0x7F - 9 : 0x7F;
          }
          if (at >= start && digit) ++layout.digits;
        }
        for (int group = 0; group < 3; ++group) {
          std::size_t from = 2 + 4 * static_cast<std::size_t>(group);
          std::size_t before = 0;
          for (std::size_t at = start; at < from; ++at) {
            before += kDigitBytes >> at & 1;
          }
          layout.group_at[group] =
              static_cast<unsigned char>(from >= start ? before : kSizeScratch);
        }
      }
      return layouts;
    }();
#endif

// PutSize for a File line's size column, with the date the line gives
// after it: the column stands 13 bytes on from the line's start and the
// date 15 bytes after the column, so the 16 bytes from the column's start
// are the line's. Where the processor has SSE2 they are looked at in one
// step: where the spaces end, and whether the column is laid out as
// kSizeLayouts has it for a number starting there. When it is, the size is
// put as four copies of four bytes: from where the number starts, then
// from each of its groups of three digits, each copy's fourth byte written
// over by the next; the last leaves one byte of scratch after the size,
// and a group the number does not reach is copied to scratch after it,
// all within the size's room, which the next piece writes over. Any other
// column goes by PutSize.
inline char* PutFileSize(char* out, std::string_view column,
                         std::string_view date, const char* limit) {
  KESTRIX_ROOM_CHECK(SizeRoom(column) <= RoomLeft(out, limit));
#if defined(__SSE2__)
  constexpr std::size_t kWidth = kFileColumns.size.width;
  if (column.size() == kWidth && !date.empty() &&
      date.data() == column.data() + 15) {
    const char* bytes = column.data();
    __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(column.data()));
    auto spaces = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
    auto start = static_cast<std::size_t>(std::countr_zero(~spaces));
    if (start < kWidth) {
      const SizeLayout& layout = kSizeLayouts[start];
      __m128i left = _mm_sub_epi8(
          block,
          _mm_load_si128(reinterpret_cast<const __m128i*>(layout.pattern)));
      __m128i sum = _mm_add_epi8(
          left,
          _mm_load_si128(reinterpret_cast<const __m128i*>(layout.to_top)));
      auto off =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(left, sum)));
      if ((off & ((1u << kWidth) - 1)) == 0) {
        std::memcpy(out, bytes + start, 4);
        std::memcpy(out + layout.group_at[0], bytes + 2, 4);
        std::memcpy(out + layout.group_at[1], bytes + 6, 4);
        std::memcpy(out + layout.group_at[2], bytes + 10, 4);
        return out + layout.digits;
      }
    }
  }
#else
  static_cast<void>(date);
#endif
  return PutSize(out, column, limit);
}

// A file name as /S writes it: what stands before its first dot, and what
// after it; a name without a dot has no extension.
struct SplitName {
  std::string_view base;
  std::string_view extension;
};

// The name split at `dot`; at npos, as anywhere past the name, it has no
// dot (which also tells the compiler that a dot it splits at lies within
// the name).
inline SplitName SplitAt(std::string_view name, std::size_t dot) {
  if (dot >= name.size()) return {name, {}};
  return {{name.data(), dot}, {name.data() + dot + 1, name.size() - dot - 1}};
}

// Out of line: in the reading loop it is only the fallback of
// SplitFileName below.
[[gnu::noinline]] inline SplitName SplitAtDot(std::string_view name) {
  return SplitAt(name, name.find('.'));
}

// SplitAtDot for a File line's name, with the date the line gives after
// it: the name begins the line and the date, 28 bytes on, lies in it too,
// so the 16 bytes from the name's start are the line's, and are looked at
// in one step where the processor can.
inline SplitName SplitFileName(std::string_view name, std::string_view date) {
#if defined(__SSE2__)
  if (name.size() <= 16 && !date.empty() && date.data() == name.data() + 28) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data()));
    auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    found &= (1u << name.size()) - 1;
    return SplitAt(
        name, found == 0 ? name.npos
                         : static_cast<std::size_t>(std::countr_zero(found)));
  }
#else
  static_cast<void>(date);
#endif
  return SplitAtDot(name);
}

// Writes a record of at most `room` bytes, built by `put(out, limit)`
// where it will be written out, in the output buffer; only a record of
// very long fields goes through `spare`, a string of its own.
template <typename Put>
[[gnu::always_inline]] inline void WriteRecord(OutputChannel& file,
                                               std::string& spare,
                                               std::size_t room, Put put) {
  if (room > kOutputSpace) {
    spare.resize(room);
    char* start = spare.data();
    char* end = put(start, start + room);
    KESTRIX_ROOM_CHECK(end >= start && end <= start + room);
    file.Write({start, static_cast<std::size_t>(end - start)});
    return;
  }
  char* start = file.Space();
  char* end = put(start, start + room);
  KESTRIX_ROOM_CHECK(end >= start && end <= start + room);
  file.Commit(static_cast<std::size_t>(end - start));
}

}  // namespace kestrix

#endif  // KESTRIX_LISTING_RECORD_PIECES_H_
