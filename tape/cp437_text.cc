#include "cp437_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "runtime/cp437.h"

namespace tape {
namespace {

// The character a UTF-8 sequence at `at` stands for, moving `at` past it;
// false when the bytes there are no valid UTF-8 (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
bool NextCharacter(std::string_view text, std::size_t& at,
                   std::uint32_t& code) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  int more;
  std::uint32_t least;
  if (lead < 0x80) {
    code = lead;
    ++at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, code = lead & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - at <= static_cast<std::size_t>(more)) return false;
  for (int i = 1; i <= more; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    code = code << 6 | (next & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return false;
  }
  at += static_cast<std::size_t>(more) + 1;
  return true;
}

// The characters of codes 128 to 255, from the screen's own table of the
// code page, sorted for the search.
using CodeOf = std::pair<std::uint32_t, unsigned char>;

std::array<CodeOf, 128> UpperHalf() {
  std::array<CodeOf, 128> table{};
  for (int code = 128; code < 256; ++code) {
    std::string_view glyph =
        kestrix::Cp437Glyph(static_cast<unsigned char>(code));
    std::size_t at = 0;
    std::uint32_t character = 0;
    NextCharacter(glyph, at, character);
    table[code - 128] = {character, static_cast<unsigned char>(code)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

std::string Cp437FromUtf8(std::string_view text) {
  static const std::array<CodeOf, 128> kUpperHalf = UpperHalf();
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code;
    if (!NextCharacter(text, at, code)) return std::string(text);
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    auto found =
        std::lower_bound(kUpperHalf.begin(), kUpperHalf.end(), CodeOf{code, 0});
    out += found != kUpperHalf.end() && found->first == code
               ? static_cast<char>(found->second)
               : '_';
  }
  return out;
}

}  // namespace tape
