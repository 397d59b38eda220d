#include "cp437_text.h"

#include "runtime/cp437.h"

namespace tape {

std::string Cp437FromUtf8(std::string_view text) {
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
