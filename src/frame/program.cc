#include "frame/program.h"

#include <new>
#include <string>
#include <vector>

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
#include "volumes/tape_program.h"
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

// What a run came to, from which its outcome is decided.
struct RunEnd {
  enum class Way { kNormal, kUsage, kBadTapeName, kFailure, kInterrupted };
  Way way = Way::kNormal;
  std::string failure_line;  // for kFailure, the line that says why
  std::vector<std::string> not_switches;
  bool files_closed = true;
  bool screen_shown = true;
};

RunEnd::Way StartAndRun(std::string_view tail, int& start_row,
                        RunSettings& settings, Screen& screen, RunFiles& files,
                        TapeProgramRunner& tape) {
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
    return RunEnd::Way::kUsage;
  }
  if (ReadSettings(text, settings) == TailVerdict::kBadTapeName) {
    screen.Bell();
    ShowMessage(screen, start_row, kTapeNameColumn, kTapeNameText,
                kTapeNameColour, kPlainColour);
    return RunEnd::Way::kBadTapeName;
  }
  RunVolumes(VolumeSettingsOf(settings), CatalogueSettingsOf(settings), screen,
             files, tape);
  return RunEnd::Way::kNormal;
}

// Every run ends here: the screen is left as the user will see it, and
// every file still open is written out and closed.
void Finish(Screen& screen, RunFiles& files, Console& console, RunEnd& end) {
  GroupScope group(kGroupRoutine);
  screen.ResetTextWindow();
  screen.Locate(24, 1);
  screen.SetColour(7, 0);
  try {
    files.CloseAll();
  } catch (const RunError&) {
    end.files_closed = false;
  }
  end.screen_shown = console.Close(screen);
}

// The one place the exit status and the line for standard error are
// decided: at most one line, since more would scroll the final screen.
Outcome DecideOutcome(const RunEnd& end) {
  // The run's own result comes first: a failure, or a command tail that
  // cannot be run, keeps its status and its line whether or not the final
  // screen or the files could then be written (a failure in closing the
  // files changes neither either). Standard error is then the one report
  // the user gets of it.
  switch (end.way) {
    case RunEnd::Way::kUsage:
      return {kExitUsage, UsageLine()};
    case RunEnd::Way::kBadTapeName:
      return {kExitUsage, TapeNameUsageLine()};
    case RunEnd::Way::kFailure:
      return {kExitError, end.failure_line};
    case RunEnd::Way::kNormal:
    case RunEnd::Way::kInterrupted:
      break;
  }
  if (!end.files_closed || !end.screen_shown) {
    return {kExitFinishFailed,
            end.files_closed
                ? "kestrix: could not write the final screen\n"
                : "kestrix: could not finish writing the output files\n"};
  }
  if (end.way == RunEnd::Way::kInterrupted) return {InterruptExitStatus(), ""};
  // Words that are no switch take the line only when nothing failed.
  if (end.not_switches.empty()) return {kExitNormal, ""};
  return {kExitNormal, NotSwitchesLine(end.not_switches)};
}

}  // namespace

Outcome RunProgram(std::string_view tail, Console& console) {
  return RunProgram(tail, console, SystemTapeProgram());
}

Outcome RunProgram(std::string_view tail, Console& console,
                   TapeProgramRunner& tape) {
  Screen screen(console);
  RunFiles files;
  int start_row = 0;  // the text window's first row, under the banner
  // Read from the tail; a failure on standard error names its tape.
  RunSettings settings;
  screen.SetColour(7, 1);
  screen.ClearScreen();
  RunEnd end;
  try {
    try {
      end.way = StartAndRun(tail, start_row, settings, screen, files, tape);
    } catch (const std::bad_alloc&) {
      Raise(kOutOfStringSpace);
    }
  } catch (const RunError& error) {
    end.way = RunEnd::Way::kFailure;
    end.failure_line = FailureLine(error, InLocale(settings.tape_name));
    try {
      ReportError(error, start_row, screen);
    } catch (const RunError&) {
      // The report itself failed: the run still ends the one way.
    }
  } catch (const Interrupted&) {
    end.way = RunEnd::Way::kInterrupted;
  }
  // An interrupt that cut a wait short still ends the run as interrupted.
  if (InterruptPending()) end.way = RunEnd::Way::kInterrupted;
  end.not_switches = settings.not_switches;
  Finish(screen, files, console, end);
  return DecideOutcome(end);
}

}  // namespace kestrix
