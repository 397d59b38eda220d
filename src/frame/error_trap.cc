#include "frame/error_trap.h"

#include "runtime/run_error.h"
#include "screen/messages.h"
#include "screen/screen.h"

namespace kestrix {

void ReportError(const RunError& error, int start_row, Screen& screen) {
  GroupScope group(kGroupRoutine);
  screen.Bell();
  if (error.group == kGroupOpenOutputs) {
    ShowAt(screen, start_row, kOutputNameColumn, kOutputNameText,
           kOutputNameColour, kPlainColour);
    screen.Wait(2);
    return;
  }
  screen.PrintLine("");
  screen.PrintText("Error #");
  screen.PrintNumber(error.number);
  screen.PrintText(" Occurred at line ");
  screen.PrintNumber(error.group);
  screen.PrintLine("");
}

}  // namespace kestrix
