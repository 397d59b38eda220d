// What the terminal on standard output can show, as its user has set it
// up: its type (TERM), the NO_COLOR convention, and the character set of
// the locale.
#ifndef KESTRIX_SCREEN_TERMINAL_ABILITIES_H_
#define KESTRIX_SCREEN_TERMINAL_ABILITIES_H_

namespace kestrix {

struct TerminalAbilities {
  // The cursor can be placed anywhere: false when TERM is unset, empty,
  // "dumb", or names a terminal described as without cursor addressing.
  bool addressable = true;
  // False when NO_COLOR is set and not empty.
  bool colour = true;
  // The locale's character set is UTF-8.
  bool utf8 = true;
};

TerminalAbilities AbilitiesOfTerminal();

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_TERMINAL_ABILITIES_H_
