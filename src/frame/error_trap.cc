#include "frame/error_trap.h"

#include "frame/run_settings.h"
#include "runtime/run_error.h"
#include "screen/messages.h"
#include "screen/screen.h"

namespace kestrix {

void ReportError(const RunError& error, const RunSettings& settings,
                 Screen& screen) {
  GroupScope group(kGroupRoutine);
  screen.Bell();
  if (error.group == kGroupOpenOutputs) {
    ShowAt(screen, settings.StartRow, kOutputNameColumn, kOutputNameText,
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
