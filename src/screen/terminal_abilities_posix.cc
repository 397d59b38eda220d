#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/locale_text.h"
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
