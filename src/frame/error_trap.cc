#include "frame/error_trap.h"

#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/text.h"
#include "screen/message.h"
#include "screen/screen.h"

namespace kestrix {
namespace {

constexpr std::string_view kOutputNameText = " Illegal Output Filename! ";
constexpr int kOutputNameColumn = 20;
// The run cannot write its catalogue.
constexpr int kOutputNameColour = kLightRed;

}  // namespace

void ReportError(const RunError& error, int start_row, Screen& screen) {
  GroupScope group(kGroupRoutine);
  screen.Bell();
  if (error.group == kGroupOpenOutputs) {
    ShowMessage(screen, start_row, kOutputNameColumn, kOutputNameText,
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

std::string FailureLine(const RunError& error, std::string_view tape_name) {
  std::string subject =
      WithoutControlCodes(error.file.empty() ? tape_name : error.file);
  std::string line = "kestrix: ";
  if (!subject.empty()) line += subject + ": ";
  std::string number = std::to_string(error.number);
  std::string group = std::to_string(error.group);
  if (!error.words.empty()) {
    return line + error.words + " (error " + number + " at line " + group +
           ")\n";
  }
  if (error.system_error == 0) {
    line += "error " + number;
    std::string_view meaning = ErrorMeaning(error.number);
    if (!meaning.empty()) line += " (" + std::string(meaning) + ")";
    return line + " at line " + group + "\n";
  }
  // Only the lock's own failure says so: the same code from any other
  // call (a lease another program holds, a spawn refused for the process
  // limit) has the system's words.
  if (error.held_elsewhere) {
    line += "another run is writing this file";
  } else {
    line += SystemErrorText(error.system_error);
  }
  return line + " (error " + number + " at line " + group + ")\n";
}

}  // namespace kestrix
