/*
 * Places one message on the screen, inside a routine group that spans all four steps, a refused
 * Locate included.
 */
#include "screen/messages.h"

#include "runtime/run_error.h"
#include "screen/screen.h"

namespace kestrix {

void ShowAt(Screen& screen, int row, int column, std::string_view text,
            int colour, int colour_after) {
  GroupScope group(kGroupRoutine);
  screen.Locate(row, column);
  screen.SetColour(colour);
  screen.PrintText(text);
  screen.SetColour(colour_after);
}

}  // namespace kestrix
