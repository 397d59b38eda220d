#include "screen/terminfo.h"

#include <cstddef>

namespace kestrix {
namespace {

constexpr int kLegacyMagic = 0432;     // numbers of 16 bits
constexpr int kExtendedMagic = 01036;  // numbers of 32 bits
// The place of cursor_address ("cup") among the string capabilities.
constexpr int kCursorAddress = 10;

// A little-endian 16-bit number at `at`; -1 for one beyond the end.
int Short(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return -1;
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  int value = byte(at) | byte(at + 1) << 8;
  return value >= 0x8000 ? value - 0x10000 : value;
}

}  // namespace

CursorAddressing CursorAddressingOf(std::string_view compiled) {
  int magic = Short(compiled, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) {
    return CursorAddressing::kUnknown;
  }
  int names = Short(compiled, 2);
  int booleans = Short(compiled, 4);
  int numbers = Short(compiled, 6);
  int strings = Short(compiled, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) {
    return CursorAddressing::kUnknown;
  }
  if (strings <= kCursorAddress) return CursorAddressing::kNo;
  std::size_t at = 12 + names + booleans;
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * (magic == kLegacyMagic ? 2 : 4);
  at += 2 * kCursorAddress;
  if (at + 2 > compiled.size()) return CursorAddressing::kUnknown;
  // A negative offset: absent (-1) or cancelled (-2).
  return Short(compiled, at) >= 0 ? CursorAddressing::kYes
                                  : CursorAddressing::kNo;
}

}  // namespace kestrix
