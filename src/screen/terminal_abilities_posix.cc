#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/terminal_abilities.h"

// Last: the terminal library's header defines many short names as macros.
#include <term.h>

namespace kestrix {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What the system's terminal description of the type says; the defaults
// stand when there is none.
void DescribedAbilities(const std::string& type, TerminalAbilities& abilities) {
  // A type is a name, never a path to some file of the user's choosing.
  if (type.find('/') != std::string::npos) return;
  int found = 0;
  // 0 is the library's OK; found is 1 for a description read.
  if (setupterm(type.c_str(), STDOUT_FILENO, &found) != 0 || found != 1) {
    return;
  }
  // (char*)-1 would mean not a string capability; these all are. A delay
  // ("$<5>") is for the library's own output routine, not for the terminal.
  auto text = [](const char* name) -> std::string {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
      return "";
    }
    std::string bytes = value;
    for (std::size_t at = bytes.find("$<"); at != std::string::npos;
         at = bytes.find("$<", at)) {
      std::size_t end = bytes.find('>', at);
      if (end == std::string::npos) break;
      bytes.erase(at, end + 1 - at);
    }
    return bytes;
  };
  abilities.addressable = !text("cup").empty();
  if (tigetnum("colors") < 8) abilities.colour = false;
  abilities.hide_cursor = text("civis");
  abilities.show_cursor = text("cnorm");
  if (abilities.hide_cursor.empty() || abilities.show_cursor.empty()) {
    abilities.hide_cursor.clear();
    abilities.show_cursor.clear();
  }
  del_curterm(cur_term);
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
  abilities.colour = Environment("NO_COLOR").empty();
  if (type.empty() || type == "dumb") {
    abilities.addressable = false;
  } else {
    DescribedAbilities(type, abilities);
  }
  abilities.utf8 = LocaleIsUtf8();
  return abilities;
}

}  // namespace kestrix
