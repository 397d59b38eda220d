#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <array>
#include <climits>

#include "runtime/cp437.h"
#include "runtime/environment.h"
#include "runtime/locale_text.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

// The code page 437 code of a character; "?" for one it lacks.
char Cp437Of(char32_t character) {
  int code = Cp437CodeOf(character);
  return code < 0 ? '?' : static_cast<char>(code);
}

// Puts the user's locale in force for LC_CTYPE while it lives, then the
// program's own back: nothing else of the run depends on the locale.
class UserLocale {
 public:
  UserLocale() : saved_(setlocale(LC_CTYPE, nullptr)) {
    installed_ = setlocale(LC_CTYPE, "") != nullptr;
  }
  ~UserLocale() { setlocale(LC_CTYPE, saved_.c_str()); }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  // False for a locale that is not installed here: the program's own
  // stays in force.
  bool installed() const { return installed_; }

 private:
  std::string saved_;
  bool installed_ = false;
};

// A character set by itself ("UTF-8"), or in a locale's name
// ("en_GB.UTF-8", "de_DE.utf8@euro").
bool NamesUtf8(std::string_view name) {
  std::string codeset = Upper(name);
  for (std::string_view utf8 : {"UTF-8", "UTF8"}) {
    if (codeset == utf8) return true;
    if (codeset.find("." + std::string(utf8)) != std::string::npos) return true;
  }
  return false;
}

// The name of the user's locale for characters, as the C library picks
// it: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = Environment(name);
    if (!value.empty()) return value;
  }
  return "";
}

// UTF-8 read into code page 437 without the C library, for a locale that
// is not installed but names it; none for bytes that are not valid UTF-8,
// or a zero byte.
std::optional<std::string> FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t character;
    if (!NextUtf8Character(text, at, character) || character == 0) {
      return std::nullopt;
    }
    out += Cp437Of(character);
  }
  return out;
}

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

std::optional<LocaleArguments> ArgumentsFromLocale(
    const std::vector<std::string_view>& arguments) {
  // A locale that is not installed here reads as its name says, as the
  // screen takes it: UTF-8 for a name that says so, else the program's
  // own, ASCII with every other byte invalid.
  UserLocale locale;
  bool utf8_by_name = !locale.installed() && NamesUtf8(LocaleName());
  LocaleArguments read;
  for (std::string_view argument : arguments) {
    std::optional<std::string> text =
        utf8_by_name ? FromUtf8(argument) : FromLocale(argument);
    if (!text) return std::nullopt;
    read.arguments.push_back(std::move(*text));
  }
  ArgumentEncoding& back = read.encoding;
  for (int code = 0; code < 256; ++code) {
    char32_t point = static_cast<char32_t>(code);
    if (code >= 0x80) {
      std::size_t at = 0;
      NextUtf8Character(Cp437Glyph(static_cast<unsigned char>(code)), at,
                        point);
    }
    if (utf8_by_name) {
      back[code] =
          code < 0x80
              ? std::string(1, static_cast<char>(code))
              : std::string(Cp437Glyph(static_cast<unsigned char>(code)));
      continue;
    }
    char bytes[MB_LEN_MAX];
    mbstate_t state{};
    std::size_t size = wcrtomb(bytes, static_cast<wchar_t>(point), &state);
    // Every character read from the arguments has its way back; a code
    // the locale lacks is never among them.
    back[code] = size == static_cast<std::size_t>(-1)
                     ? std::string(1, '?')
                     : std::string(bytes, size);
  }
  return read;
}

bool LocaleIsUtf8() {
  UserLocale locale;
  if (!locale.installed()) return NamesUtf8(LocaleName());
  return NamesUtf8(nl_langinfo(CODESET));
}

LocaleTextReader::LocaleTextReader() {
  UserLocale locale;
  utf8_ = locale.installed() ? NamesUtf8(nl_langinfo(CODESET))
                             : NamesUtf8(LocaleName());
  if (utf8_) return;
  // A locale of one byte a character; the bytes of a wider one are taken
  // as they are.
  for (int code = 0; code < 256; ++code) {
    char byte = static_cast<char>(code);
    wchar_t character;
    mbstate_t state{};
    std::size_t used = mbrtowc(&character, &byte, 1, &state);
    codes_[code] = used == 1 && locale.installed()
                       ? static_cast<short>(static_cast<unsigned char>(
                             Cp437Of(static_cast<char32_t>(character))))
                       : static_cast<short>(code < 0x80 ? code : -1);
  }
  codes_[0] = 0;
}

std::string LocaleTextReader::Read(std::string_view bytes) {
  std::string out;
  if (!utf8_) {
    for (char c : bytes) {
      short code = codes_[static_cast<unsigned char>(c)];
      out += code < 0 ? c : static_cast<char>(code);
    }
    return out;
  }
  std::string_view text = bytes;
  if (!pending_.empty()) {
    pending_.append(bytes);
    text = pending_;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t character;
    if (NextUtf8Character(text, at, character)) {
      out += Cp437Of(character);
      continue;
    }
    // A lead byte whose sequence the next piece may complete waits for it.
    unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead >= 0xF0   ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC2 ? 2
                                        : 1;
    if (length > 1 && text.size() - at < length) {
      bool so_far_valid = true;
      for (std::size_t i = at + 1; i < text.size(); ++i) {
        so_far_valid &= (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
      }
      if (so_far_valid) break;
    }
    out += text[at++];
  }
  pending_ = std::string(text.substr(at));
  return out;
}

std::string LocaleTextReader::Rest() {
  std::string rest;
  rest.swap(pending_);
  return rest;
}

}  // namespace kestrix
