// What the terminal on standard output can show, as its user has set it
// up: its type (TERM) as the system's terminal descriptions tell it, the
// NO_COLOR convention, and the character set of the locale.
#ifndef KESTRIX_SCREEN_TERMINAL_ABILITIES_H_
#define KESTRIX_SCREEN_TERMINAL_ABILITIES_H_

#include <memory>
#include <string>

#include "screen/ansi_painter.h"

namespace kestrix {

struct TerminalAbilities {
  // The cursor can be placed anywhere: false when TERM is unset, empty,
  // "dumb", or names a terminal described as without cursor addressing.
  bool addressable = true;
  // False when NO_COLOR is set and not empty, or the terminal is described
  // as without colours.
  bool colour = true;
  // The locale's character set is UTF-8.
  bool utf8 = true;
  // The terminal's own sequences that hide and show the cursor; both empty
  // when its description lacks either. A type with no description is taken
  // for the usual kind, which has them.
  std::string hide_cursor{kHideCursor};
  std::string show_cursor{kShowCursor};
  // The sequences of the terminal's description, for every drawing; none
  // for a type without one, which is drawn with AnsiCodes.
  std::shared_ptr<const TerminalCodes> codes;
};

TerminalAbilities AbilitiesOfTerminal();

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_TERMINAL_ABILITIES_H_
