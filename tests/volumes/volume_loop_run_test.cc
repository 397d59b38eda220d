// Whole runs in this process, with a console that records what it was
// asked and the stand-in Tape program on PATH: what the volume loop does
// at the end of the tape and when it is interrupted between volumes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/program.h"
#include "recording_console.h"
#include "runtime/interrupt.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

using Files = std::map<std::string, std::string>;

std::vector<std::string> Rows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The stand-in Tape program found first on PATH, reading tape.img of the
// current directory, while it lives.
class StandInOnPath {
 public:
  StandInOnPath() {
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (BinDir() + ":" + saved_path_).c_str(), 1);
    setenv("TAPE", "tape.img", 1);
  }
  ~StandInOnPath() {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("TAPE");
  }
  StandInOnPath(const StandInOnPath&) = delete;
  StandInOnPath& operator=(const StandInOnPath&) = delete;

 private:
  std::string saved_path_;
};

// The run ends at the end of the tape with the tone of 1000 Hz for two
// clock ticks, then the final screen.
TEST(VolumeLoopRunTest, EndOfTapeToneLastsTwoTicks) {
  ScratchDir scratch;
  WriteFile("tape.img", TapeImage(1, 2));
  StandInOnPath tape;
  RecordingConsole console;
  Outcome outcome = RunProgram("t", console);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.error_line, "");
  EXPECT_EQ(console.events, (std::vector<std::string>{"tone 1000 2", "close"}));
  EXPECT_EQ(
      Rows(console.final_screen),
      RunScreen({StatusRow(1, "Volume 1"), StatusRow(2, "End of Tape...")}));
  Files left = scratch.Files();
  left.erase("tape.img");
  EXPECT_EQ(left,
            (Files{{"T.FIL", TapeRecords(1, 2)}, {"T.HED", TapeHeaders(1)}}));
}

// A console that, like a terminal resized at that moment, is asked to
// bring the screen up to date at each refill of the listing's buffer; at
// the given one an interrupt comes.
class InterruptingConsole : public RecordingConsole {
 public:
  explicit InterruptingConsole(int at_refill) : at_refill_(at_refill) {}
  void Refresh(const Screen&) override {
    if (++refills_ == at_refill_) raise(SIGINT);
  }

 private:
  int at_refill_;
  int refills_ = 0;
};

// What went wrong in a run interrupted as the listing of volume 1 was read
// to its end (its second refill, the one that finds the end, after the one
// that brought its only buffer); empty when nothing did.
std::string InterruptAfterTheLastBuffer() {
  CatchInterrupts(nullptr);
  ScratchDir scratch;
  WriteFile("tape.img", TapeImage(2, 2));
  StandInOnPath tape;
  InterruptingConsole console(2);
  Outcome outcome = RunProgram("t", console);
  std::ostringstream wrong;
  if (outcome.status != 128 + SIGINT) wrong << "status " << outcome.status;
  std::vector<std::string> rows = Rows(console.final_screen);
  if (rows != RunScreen({StatusRow(1, "Volume 1")})) {
    wrong << "\nscreen:\n" << console.final_screen;
  }
  Files left = scratch.Files();
  left.erase("tape.img");
  Files expected = {{"T.FIL", TapeRecords(1, 2)}, {"T.HED", TapeHeaders(1)}};
  if (left != expected) {
    wrong << "\nfiles:";
    for (const auto& [name, bytes] : left) wrong << " " << name;
  }
  return wrong.str();
}

// An interrupt that comes once the last buffer of a volume's listing has
// been taken, when no refill is left to notice it, still ends the run
// before the next volume: no status line for it, no tape program run.
TEST(VolumeLoopRunTest, InterruptDuringTheLastBufferStartsNoNextVolume) {
  EXPECT_EXIT(
      {
        std::string wrong = InterruptAfterTheLastBuffer();
        fputs(wrong.c_str(), stderr);
        _exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace kestrix
