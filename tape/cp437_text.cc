#include "cp437_text.h"

#include "runtime/cp437.h"

namespace tape {

std::string Cp437FromUtf8(std::string_view text) {
  // Most names and titles are plain ASCII, the same in both.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t character;
    if (!kestrix::NextUtf8Character(text, at, character)) {
      return std::string(text);
    }
    int code = kestrix::Cp437CodeOf(character);
    out += code < 0 ? '_' : static_cast<char>(code);
  }
  return out;
}

}  // namespace tape
