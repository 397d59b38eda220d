#include <locale.h>
#include <wchar.h>

#include <array>
#include <climits>

#include "runtime/cp437.h"
#include "runtime/locale_text.h"

namespace kestrix {
namespace {

// Each code page 437 code in the locale's encoding, once the arguments
// have been read from it.
std::optional<std::array<std::string, 256>> back_to_locale;

// The character a glyph of Cp437Glyph (valid UTF-8, one character) stands
// for.
char32_t CodePoint(std::string_view utf8) {
  unsigned char lead = static_cast<unsigned char>(utf8[0]);
  int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    point = (point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  return point;
}

// The code page 437 code of a character; "?" for one it lacks. The
// codes below 128 are ASCII; the glyphs the screen shows for the control
// codes are no characters of the code page.
char Cp437Of(char32_t point) {
  if (point < 0x80) return static_cast<char>(point);
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (CodePoint(Cp437Glyph(static_cast<unsigned char>(code))) == point) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

// Puts the user's locale in force for LC_CTYPE while it lives, then the
// program's own back: nothing else of the run depends on the locale.
class UserLocale {
 public:
  UserLocale() : saved_(setlocale(LC_CTYPE, nullptr)) {
    setlocale(LC_CTYPE, "");
  }
  ~UserLocale() { setlocale(LC_CTYPE, saved_.c_str()); }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

 private:
  std::string saved_;
};

std::optional<std::string> FromLocale(std::string_view text) {
  std::string out;
  mbstate_t state{};
  while (!text.empty()) {
    wchar_t character;
    std::size_t used = mbrtowc(&character, text.data(), text.size(), &state);
    // An invalid or unfinished sequence, or a zero byte.
    if (used == static_cast<std::size_t>(-1) ||
        used == static_cast<std::size_t>(-2) || used == 0) {
      return std::nullopt;
    }
    out += Cp437Of(static_cast<char32_t>(character));
    text.remove_prefix(used);
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> ArgumentsFromLocale(
    const std::vector<std::string_view>& arguments) {
  // A locale that is not installed here reads as the program's own:
  // ASCII, with every other byte invalid.
  UserLocale locale;
  std::vector<std::string> read;
  for (std::string_view argument : arguments) {
    std::optional<std::string> text = FromLocale(argument);
    if (!text) return std::nullopt;
    read.push_back(std::move(*text));
  }
  std::array<std::string, 256> back;
  for (int code = 0; code < 256; ++code) {
    char32_t point =
        code < 0x80 ? static_cast<char32_t>(code)
                    : CodePoint(Cp437Glyph(static_cast<unsigned char>(code)));
    char bytes[MB_LEN_MAX];
    mbstate_t state{};
    std::size_t size = wcrtomb(bytes, static_cast<wchar_t>(point), &state);
    // Every character read from the arguments has its way back; a code
    // the locale lacks is never among them.
    back[code] = size == static_cast<std::size_t>(-1)
                     ? std::string(1, '?')
                     : std::string(bytes, size);
  }
  back_to_locale = std::move(back);
  return read;
}

std::string InLocale(std::string_view text) {
  if (!back_to_locale) return std::string(text);
  std::string out;
  for (char c : text) out += (*back_to_locale)[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace kestrix
