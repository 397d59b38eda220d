// The command line every system gives the tape program, and how an
// interrupted run ends it, on a clock the test moves.
#include "volumes/tape_program_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrix {
namespace {

TEST(TapeProgramCommonTest, TapeArgumentsForAVolume) {
  EXPECT_EQ(
      TapeArguments("7"),
      (std::vector<std::string>{"Tape", "Search", "*.*", "/p", "/s", "/v=7"}));
  EXPECT_EQ(TapeArguments("32767").back(), "/v=32767");
}

class SetClock : public StopClock {
 public:
  double Seconds() override { return now; }
  double now = 100;
};

// What the stop said at each wake of the wait: "ask", "end", or nothing,
// and the seconds it left the wait.
struct Wake {
  double at;
  bool interrupted_again;
  bool ask;
  bool end;
  double left;
};

TEST(TapeProgramCommonTest, AskedAtTheFirstInterruptEndedAfterTheGrace) {
  struct Case {
    const char* what;
    std::vector<Wake> wakes;
  } cases[] = {
      {"ends on its own within the grace",
       {{100, false, true, false, 2.0}, {101.5, false, false, false, 0.5}}},
      {"ended once the grace is over, and once only",
       {{100, false, true, false, 2.0},
        {101.999, false, false, false, 0.001},
        {102, false, false, true, -1},
        {103, true, false, false, -1}}},
      {"ended at a second interrupt within the grace",
       {{100, false, true, false, 2.0}, {100.1, true, false, true, -1}}},
      {"a second interrupt in the same wake as the first",
       {{100, true, true, true, -1}}},
  };
  for (const Case& c : cases) {
    SetClock clock;
    TapeProgramStop stop(clock);
    EXPECT_EQ(stop.SecondsLeft(), -1) << c.what;
    EXPECT_FALSE(stop.asked()) << c.what;
    int wake = 0;
    for (const Wake& w : c.wakes) {
      clock.now = w.at;
      EXPECT_EQ(stop.AskNow(), w.ask) << c.what << ", wake " << wake;
      EXPECT_EQ(stop.EndNow(w.interrupted_again), w.end)
          << c.what << ", wake " << wake;
      EXPECT_NEAR(stop.SecondsLeft(), w.left, 1e-9)
          << c.what << ", wake " << wake;
      EXPECT_TRUE(stop.asked()) << c.what;
      ++wake;
    }
  }
}

// A program that cannot be asked (no console to tell it by) is ended at
// once.
TEST(TapeProgramCommonTest, ProgramThatCannotBeAskedHasNoGrace) {
  SetClock clock;
  TapeProgramStop stop(clock);
  EXPECT_TRUE(stop.AskNow());
  stop.NoGrace();
  EXPECT_EQ(stop.SecondsLeft(), 0);
  EXPECT_TRUE(stop.EndNow(false));
}

// Without an interrupt nothing is ever ended, however long it runs.
TEST(TapeProgramCommonTest, NothingEndedBeforeItIsAsked) {
  SetClock clock;
  TapeProgramStop stop(clock);
  clock.now = 1e9;
  EXPECT_FALSE(stop.EndNow(true));
  EXPECT_FALSE(stop.asked());
}

}  // namespace
}  // namespace kestrix
