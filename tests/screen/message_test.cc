#include "screen/message.h"

#include <gtest/gtest.h>

#include <functional>

#include "recording_console.h"
#include "run_error_matchers.h"
#include "runtime/run_error.h"
#include "screen/screen.h"

namespace kestrix {
namespace {

// A message placed where it may not go fails in the group of the routines,
// whatever step showed it; the screen alone keeps the step's group.
TEST(MessageTest, FailurePlacingAMessageIsInTheRoutineGroup) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> show;
    int group;
  } cases[] = {
      {"ShowMessage",
       [](Screen& screen) { ShowMessage(screen, 3, 1, "x", 7, 7); }, 16000},
      {"ShowAt", [](Screen& screen) { ShowAt(screen, 3, 1, "x", 7, 7); }, 300},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    Screen screen(console);
    screen.SetTextWindow(7, 22);
    GroupScope step(kGroupListing);
    RunError error = RunErrorOf([&] { c.show(screen); });
    EXPECT_EQ(error.number, 5) << c.what;
    EXPECT_EQ(error.group, c.group) << c.what;
    EXPECT_EQ(CurrentGroup(), 300) << c.what;
  }
}

TEST(MessageTest, MessageIsPlacedAndTheGroupRestored) {
  RecordingConsole console;
  Screen screen(console);
  screen.SetColour(7, 1);
  screen.ClearScreen();
  screen.SetTextWindow(7, 22);
  {
    GroupScope step(kGroupListing);
    ShowMessage(screen, 7, 25, "End of Tape... ", 11, 7);
    EXPECT_EQ(CurrentGroup(), 300);
  }
  EXPECT_EQ(screen.AttributeRuns(7), "17x24 1Bx15 17x41");
  EXPECT_EQ(screen.Row(), 7);
  EXPECT_EQ(screen.Column(), 40);
  EXPECT_EQ(screen.Attribute(), 0x17);
}

}  // namespace
}  // namespace kestrix
