// A message the program shows on the screen, placed in the statement group
// of its routines. The volume loop and the frame both show messages: this
// is the layer below both.
#ifndef KESTRIX_SCREEN_MESSAGE_H_
#define KESTRIX_SCREEN_MESSAGE_H_

#include <string_view>

#include "runtime/run_error.h"
#include "screen/screen.h"

namespace kestrix {

// ShowAt, with a failure while placing the message (a row outside the text
// window) reported at line 16000, whatever step showed it.
inline void ShowMessage(Screen& screen, int row, int column,
                        std::string_view text, int colour, int colour_after) {
  GroupScope group(kGroupRoutine);
  ShowAt(screen, row, column, text, colour, colour_after);
}

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_MESSAGE_H_
