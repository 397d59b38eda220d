#include "frame/program.h"

#include <new>
#include <string>
#include <vector>

#include "frame/error_trap.h"
#include "frame/run_settings.h"
#include "frame/usage.h"
#include "runtime/interrupt.h"
#include "runtime/locale_text.h"
#include "runtime/run_error.h"
#include "screen/banner.h"
#include "screen/console.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "volumes/run_files.h"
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
constexpr int kUsageColour = kLightCyan;
constexpr std::string_view kTapeNameText =
    " First parameter must be Tape Name ";
constexpr int kTapeNameColumn = 20;
constexpr int kTapeNameColour = kYellow;

// What a run came to, from which its outcome is decided.
struct RunEnd {
  enum class Way { kNormal, kUsage, kBadTapeName, kFailure, kInterrupted };
  Way way = Way::kNormal;
  std::string failure_line;  // for kFailure, the line that says why
  std::vector<std::string> not_switches;
  bool files_closed = true;
  bool screen_shown = true;
};

// One run, from the banner on. What it has learnt so far (where the text
// window starts, the settings read from the tail) stays with it, for the
// report of a failure that ends it part of the way.
class ProgramRun {
 public:
  ProgramRun(Screen& screen, TapeProgramRunner& tape)
      : screen_(screen), tape_(tape) {}

  // Runs on the command tail: a failure or an interrupt ends the run here,
  // a failure reported on the screen. The files are left for Finish.
  RunEnd Run(std::string_view tail);
  RunFiles& files() { return files_; }

 private:
  // Draws the banner, reads the tail and runs the volumes; how the run
  // ended, unless a failure or an interrupt is raised.
  RunEnd::Way StartAndRun(std::string_view tail);

  Screen& screen_;
  TapeProgramRunner& tape_;
  RunFiles files_;
  int start_row_ = 0;  // the text window's first row, under the banner
  // Read from the tail; a failure on standard error names its tape.
  RunSettings settings_;
};

RunEnd ProgramRun::Run(std::string_view tail) {
  RunEnd end;
  try {
    try {
      end.way = StartAndRun(tail);
    } catch (const std::bad_alloc&) {
      Raise(kOutOfStringSpace);
    }
  } catch (const RunError& error) {
    end.way = RunEnd::Way::kFailure;
    end.failure_line =
        FailureLine(error, InLocale(settings_.catalogue.tape_name));
    try {
      ReportError(error, start_row_, screen_);
    } catch (const RunError&) {
      // The report itself failed: the run still ends the one way.
    }
  } catch (const Interrupted&) {
    end.way = RunEnd::Way::kInterrupted;
  }
  // An interrupt that cut a wait short still ends the run as interrupted.
  if (InterruptPending()) end.way = RunEnd::Way::kInterrupted;
  end.not_switches = settings_.not_switches;
  return end;
}

RunEnd::Way ProgramRun::StartAndRun(std::string_view tail) {
  SetGroup(kGroupStartUp);
  DrawBanner(screen_);
  start_row_ = screen_.CursorRow();
  screen_.SetTextWindow(start_row_, kWindowBottom);
  screen_.SetColour(kPlainColour, kBlue);
  std::string text = PrepareTail(tail);
  if (text.empty()) {
    screen_.Bell();
    ShowMessage(screen_, start_row_, kUsageColumn, kUsageText, kUsageColour,
                kPlainColour);
    screen_.PrintLine("");
    return RunEnd::Way::kUsage;
  }
  if (ReadSettings(text, settings_) == TailVerdict::kBadTapeName) {
    screen_.Bell();
    ShowMessage(screen_, start_row_, kTapeNameColumn, kTapeNameText,
                kTapeNameColour, kPlainColour);
    return RunEnd::Way::kBadTapeName;
  }
  RunVolumes(settings_.volumes, settings_.catalogue, screen_, files_, tape_);
  return RunEnd::Way::kNormal;
}

// Every run ends here: the screen is left as the user will see it, and
// every file still open is written out and closed.
void Finish(Screen& screen, RunFiles& files, Console& console, RunEnd& end) {
  GroupScope group(kGroupRoutine);
  screen.ResetTextWindow();
  screen.Locate(24, 1);
  screen.SetColour(kPlainColour, kBlack);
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
  ProgramRun run(screen, tape);
  screen.SetColour(kPlainColour, kBlue);
  screen.ClearScreen();
  RunEnd end = run.Run(tail);
  Finish(screen, run.files(), console, end);
  return DecideOutcome(end);
}

}  // namespace kestrix
