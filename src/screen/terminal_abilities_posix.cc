#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/environment.h"
#include "runtime/locale_text.h"
#include "screen/terminal_abilities.h"

// Last: the terminal library's header defines many short names as macros.
#include <term.h>

namespace kestrix {
namespace {

// The terminal library's output routine writes here, one byte at a time.
std::string* tputs_out = nullptr;
int PutToString(int byte) {
  tputs_out->push_back(static_cast<char>(byte));
  return byte;
}

// A capability of the description read when the run began, its delays as
// the library's output routine sends them; empty when there is none.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

std::string Sent(const std::string& capability) {
  std::string out;
  if (capability.empty()) return out;
  tputs_out = &out;
  tputs(capability.c_str(), 1, PutToString);
  tputs_out = nullptr;
  return out;
}

std::string Sent(const std::string& capability, int first, int second = 0) {
  if (capability.empty()) return "";
  return Sent(tiparm(capability.c_str(), first, second));
}

// DOS colours count blue, green, red from bit 0; setaf counts red first,
// as ANSI does; setf counts as DOS does.
int AnsiColour(int dos) { return (dos & 1) << 2 | (dos & 2) | (dos & 4) >> 2; }

// Every sequence as the terminal's description gives it.
class DescribedCodes : public TerminalCodes {
 public:
  DescribedCodes()
      : cup_(Capability("cup")),
        sgr0_(Sent(Capability("sgr0"))),
        blink_(Sent(Capability("blink"))),
        bold_(Sent(Capability("bold"))),
        clear_(Sent(Capability("clear"))),
        csr_(Capability("csr")),
        ind_(Sent(Capability("ind"))),
        colors_(tigetnum("colors")) {
    std::string setaf = Capability("setaf"), setab = Capability("setab");
    std::string setf = Capability("setf"), setb = Capability("setb");
    bool ansi = !setaf.empty() && !setab.empty();
    bool dos = !setf.empty() && !setb.empty();
    bool bright = colors_ >= 16;
    for (int colour = 0; colour < 16; ++colour) {
      int base = colour & 7;
      int number = ansi ? AnsiColour(base) : base;
      if (bright && colour >= 8) number += 8;
      const std::string& foreground = ansi ? setaf : setf;
      if (ansi || dos) {
        // Short of 16 colours a bright foreground is the colour in bold.
        foreground_[colour] =
            (!bright && colour >= 8 ? bold_ : "") + Sent(foreground, number);
        if (colour < 8) background_[colour] = Sent(ansi ? setab : setb, number);
      }
    }
    if (clear_.empty()) clear_ = CursorTo(1, 1) + Sent(Capability("ed"));
  }

  std::string CursorTo(int row, int column) const override {
    return Sent(cup_, row - 1, column - 1);
  }
  std::string Attribute(unsigned char attribute, bool colour) const override {
    std::string out = sgr0_;
    if (attribute & 0x80) out += blink_;
    if (colour) {
      out += foreground_[attribute & 15];
      out += background_[attribute >> 4 & 7];
    }
    return out;
  }
  std::string Reset() const override { return sgr0_; }
  std::string Clear() const override { return clear_; }
  std::string ScrollRegion(int top, int bottom) const override {
    return Sent(csr_, top - 1, bottom - 1);
  }
  std::string Index() const override { return csr_.empty() ? "" : ind_; }

 private:
  std::string cup_, sgr0_, blink_, bold_, clear_, csr_, ind_;
  int colors_;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
};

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
  abilities.hide_cursor = Sent(Capability("civis"));
  abilities.show_cursor = Sent(Capability("cnorm"));
  if (abilities.hide_cursor.empty() || abilities.show_cursor.empty()) {
    abilities.hide_cursor.clear();
    abilities.show_cursor.clear();
  }
  if (!abilities.addressable) {
    del_curterm(cur_term);
    return;
  }
  // The description stays in force for the run: the cursor's moves are
  // made from it as they come.
  abilities.codes = std::make_shared<DescribedCodes>();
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
