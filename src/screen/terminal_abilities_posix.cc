#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal_abilities.h"
#include "screen/terminfo.h"

namespace kestrix {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The directories the terminal descriptions are looked for in, in the
// order the curses library looks.
std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> directories;
  if (std::string own = Environment("TERMINFO"); !own.empty()) {
    directories.push_back(own);
  }
  if (std::string home = Environment("HOME"); !home.empty()) {
    directories.push_back(home + "/.terminfo");
  }
  std::string list = Environment("TERMINFO_DIRS");
  for (std::size_t start = 0; !list.empty() && start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) directories.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const char* usual : {"/etc/terminfo", "/lib/terminfo",
                            "/usr/share/terminfo", "/usr/lib/terminfo"}) {
    directories.push_back(usual);
  }
  return directories;
}

CursorAddressing CursorAddressingOfTerminal(const std::string& type) {
  if (type.find('/') != std::string::npos) return CursorAddressing::kUnknown;
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned char first = static_cast<unsigned char>(type[0]);
  std::string by_letter(1, type[0]);
  std::string by_hex = {kHex[first >> 4], kHex[first & 15]};
  for (const std::string& directory : TerminfoDirectories()) {
    for (const std::string& sub : {by_letter, by_hex}) {
      std::ifstream file(directory + "/" + sub + "/" + type, std::ios::binary);
      if (!file) continue;
      std::string bytes{std::istreambuf_iterator<char>(file),
                        std::istreambuf_iterator<char>()};
      return CursorAddressingOf(bytes);
    }
  }
  return CursorAddressing::kUnknown;
}

bool LocaleIsUtf8() {
  // The locale is read, then the program's own is put back: nothing else
  // of the run depends on the user's locale.
  std::string saved = setlocale(LC_CTYPE, nullptr);
  std::string codeset;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
    setlocale(LC_CTYPE, saved.c_str());
  } else {
    // A locale that is not installed here: its name still tells.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      codeset = Environment(name);
      if (!codeset.empty()) break;
    }
  }
  for (char& c : codeset) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A character set by itself ("UTF-8"), or in a locale's name
  // ("en_GB.UTF-8", "de_DE.utf8@euro").
  for (std::string_view utf8 : {"UTF-8", "UTF8"}) {
    if (codeset == utf8) return true;
    if (codeset.find("." + std::string(utf8)) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TerminalAbilities AbilitiesOfTerminal() {
  TerminalAbilities abilities;
  std::string type = Environment("TERM");
  // A type no description is found for is taken for the usual kind that
  // does place the cursor.
  abilities.addressable =
      !type.empty() && type != "dumb" &&
      CursorAddressingOfTerminal(type) != CursorAddressing::kNo;
  abilities.colour = Environment("NO_COLOR").empty();
  abilities.utf8 = LocaleIsUtf8();
  return abilities;
}

}  // namespace kestrix
