#include "frame/program.h"

#include <cstdio>
#include <new>

#include "frame/error_trap.h"
#include "frame/run_settings.h"
#include "frame/usage.h"
#include "runtime/file_channel.h"
#include "runtime/interrupt.h"
#include "runtime/locale_text.h"
#include "runtime/run_error.h"
#include "screen/banner.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "volumes/message.h"
#include "volumes/volume_loop.h"

namespace kestrix {
namespace {

constexpr int kWindowBottom = 22;

// The messages for a command tail that cannot be run, on the text window's
// first row.
constexpr std::string_view kUsageText =
    " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3 ";
constexpr int kUsageColumn = 17;
constexpr int kUsageColour = 11;
constexpr std::string_view kTapeNameText =
    " First parameter must be Tape Name ";
constexpr int kTapeNameColumn = 20;
constexpr int kTapeNameColour = 14;

int StartAndRun(std::string_view tail, int& start_row, RunSettings& settings,
                Screen& screen, RunFiles& files, std::string& error_line) {
  SetGroup(kGroupStartUp);
  DrawBanner(screen);
  start_row = screen.CursorRow();
  screen.SetTextWindow(start_row, kWindowBottom);
  screen.SetColour(7, 1);
  std::string text = PrepareTail(tail);
  if (text.empty()) {
    screen.Bell();
    ShowMessage(screen, start_row, kUsageColumn, kUsageText, kUsageColour,
                kPlainColour);
    screen.PrintLine("");
    error_line = UsageLine();
    return kExitUsage;
  }
  if (ReadSettings(text, settings) == TailVerdict::kBadTapeName) {
    screen.Bell();
    ShowMessage(screen, start_row, kTapeNameColumn, kTapeNameText,
                kTapeNameColour, kPlainColour);
    error_line = TapeNameUsageLine();
    return kExitUsage;
  }
  RunVolumes(VolumeSettingsOf(settings), CatalogueSettingsOf(settings), screen,
             files);
  return kExitNormal;
}

// Every run ends here: the screen is left as the user will see it, and
// every file still open is written out and closed.
int Finish(Screen& screen, RunFiles& files, Console& console, int status) {
  GroupScope group(kGroupRoutine);
  screen.ResetTextWindow();
  screen.Locate(24, 1);
  screen.SetColour(7, 0);
  bool closed = true;
  try {
    files.CloseAll();
  } catch (const RunError&) {
    closed = false;
  }
  bool shown = console.Close(screen);
  if (closed && shown) return status;
  // A failure reported on the screen is the run's result: one more in
  // closing the files changes neither the status nor the line that says
  // why (more lines would scroll the final screen).
  if (shown && status == kExitError) return status;
  std::fputs(closed ? "kestrix: could not write the final screen\n"
                    : "kestrix: could not finish writing the output files\n",
             stderr);
  return kExitFinishFailed;
}

}  // namespace

int RunProgram(std::string_view tail, Console& console,
               std::string* error_line) {
  Screen screen(console);
  RunFiles files;
  int start_row = 0;  // the text window's first row, under the banner
  // Read from the tail; a failure on standard error names its tape.
  RunSettings settings;
  screen.SetColour(7, 1);
  screen.ClearScreen();
  int status;
  std::string line;
  try {
    try {
      status = StartAndRun(tail, start_row, settings, screen, files, line);
    } catch (const std::bad_alloc&) {
      Raise(kOutOfStringSpace);
    }
  } catch (const RunError& error) {
    status = kExitError;
    line = FailureLine(error, InLocale(settings.tape_name));
    try {
      ReportError(error, start_row, screen);
    } catch (const RunError&) {
      // The report itself failed: the run still ends the one way.
    }
  } catch (const Interrupted&) {
    status = InterruptExitStatus();
  }
  // An interrupt that cut a wait short still ends the run as interrupted.
  if (InterruptPending()) status = InterruptExitStatus();
  status = Finish(screen, files, console, status);
  if (error_line && (status == kExitError || status == kExitUsage)) {
    *error_line = line;
  }
  // Words that are no switch take the line only when nothing failed.
  if (error_line && status == kExitNormal && !settings.not_switches.empty()) {
    *error_line = NotSwitchesLine(settings.not_switches);
  }
  return status;
}

}  // namespace kestrix
