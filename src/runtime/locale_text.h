// The user's words in code page 437, the program's own character set, and
// back: the command line comes in the locale's encoding on POSIX, and the
// names of the files made from it must be the ones the user typed.
#ifndef KESTRIX_RUNTIME_LOCALE_TEXT_H_
#define KESTRIX_RUNTIME_LOCALE_TEXT_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// The way from code page 437 back into the encoding the arguments came
// in: each code's bytes in it.
using ArgumentEncoding = std::array<std::string, 256>;

struct LocaleArguments {
  // In code page 437, one byte a character; a character code page 437
  // lacks becomes "?", as on Windows.
  std::vector<std::string> arguments;
  // The way back, for UseArgumentEncoding.
  ArgumentEncoding encoding;
};

// The arguments read from the locale's encoding into code page 437, and
// the way back; nothing else changes. None when an argument is not valid
// in the locale (the arguments are then taken byte for byte), and always
// on Windows, where the tail comes in code page 437 already
// (RawCommandTail).
std::optional<LocaleArguments> ArgumentsFromLocale(
    const std::vector<std::string_view>& arguments);

// The run's one setting of how its text meets the system: set once at
// start-up, before any file is named, with the encoding the arguments were
// read from, and read by InLocale alone. Until then, and for the whole run
// when the arguments were taken byte for byte, InLocale leaves text as it
// is.
void UseArgumentEncoding(ArgumentEncoding encoding);

// The user's locale has UTF-8 for its character set: as the system
// describes it, or for a locale that is not installed here, as its name
// says ("en_US.UTF-8", "de_DE.utf8@euro"). POSIX only.
bool LocaleIsUtf8();

// Reads what another program writes for the user, in the locale's
// encoding, into code page 437 as it comes, piece by piece: a character the
// code page lacks becomes "?", and a byte that is not valid in the locale
// is taken as a code page 437 byte, as the arguments are. POSIX only.
class LocaleTextReader {
 public:
  LocaleTextReader();
  // The text of `bytes`; a character cut short at their end waits for
  // the next piece.
  std::string Read(std::string_view bytes);
  // What still waits, byte for byte: the program has ended.
  std::string Rest();

 private:
  bool utf8_ = true;
  // For another locale, each byte's code, or -1 for a byte taken as it is.
  std::array<short, 256> codes_{};
  std::string pending_;
};

// Text of code page 437 in the encoding the arguments came in
// (UseArgumentEncoding): for the names the system's calls are given and
// for what standard error says.
std::string InLocale(std::string_view text);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_LOCALE_TEXT_H_
