// What the tape program gets of the run's signal handling, and what an
// interrupt while it runs leaves on the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The signals a process has blocked, from the text of its /proc status:
// the hexadecimal mask of its SigBlk line.
std::string BlockedMask(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SigBlk:\t", 0) == 0) return line.substr(8);
  }
  return "no SigBlk line";
}

std::string MaskOf(const std::vector<int>& signals) {
  unsigned long long mask = 0;
  for (int signal : signals) mask |= 1ull << (signal - 1);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", mask);
  return text;
}

// The tape program is started with the signals blocked that were blocked
// when the run started, and no others: not those the run holds back while
// it waits for it. The native fake is used, since a shell script would
// clear its mask; it lists its own /proc status as the volume's listing,
// kept by /K.
TEST(TapeProgramSignalsTest, StartedWithTheRunsBlockedSignalsStillBlocked) {
  struct Case {
    const char* what;
    std::vector<int> blocked;
  } cases[] = {
      {"none blocked", {}},
      {"two blocked", {SIGUSR1, SIGALRM}},
      {"an interrupt blocked", {SIGINT, SIGUSR2}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteNativeFakeTape({"file /proc/self/status"});
    ChildOptions options;
    std::vector<int> blocked = c.blocked;
    options.before_exec = [blocked] {
      sigset_t mask;
      sigemptyset(&mask);
      for (int signal : blocked) sigaddset(&mask, signal);
      sigprocmask(SIG_SETMASK, &mask, nullptr);
    };
    ChildResult run = Kestrix({"t", "/k", "/v1"}, InScratch(scratch, options));
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(ScreenRows(run.out), RunScreen({" Working on Volume 1"}))
        << c.what;
    EXPECT_EQ(BlockedMask(ReadFile("T.1")), MaskOf(c.blocked)) << c.what;
    fs::remove("T.1");
    EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""}, {"T.HED", ""}}))
        << c.what;
  }
}

// A tape program that traps the request to end and exits with status 1
// has failed only because it was asked to stop: the run ends as
// interrupted, with no error 57 for the status on the screen.
TEST(TapeProgramSignalsTest, InterruptOfATapeProgramThatTrapsTermShowsNoError) {
  ScratchDir scratch;
  WriteFakeTape(
      "exec 2>/dev/null; trap 'exit 1' TERM; printf 'Volume # 1\\r\\n';"
      " while :; do sleep 0.05; done");
  ChildOptions options;
  options.before_exec = [] {
    setpgid(0, 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ::signal(signal, SIG_DFL);
    }
  };
  Child child({BinDir() + "/kestrix", "t"}, InScratch(scratch, options));
  int run_pid = child.pid();
  ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 1) > 0; }));
  kill(child.pid(), SIGINT);
  ChildResult run = child.Wait();
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ScreenRows(run.out), RunScreen({" Working on Volume 1"}));
  EXPECT_EQ(FilesLeft(scratch),
            (Files{{"T.FIL", ""}, {"T.HED", ""}, {"T.1", "Volume # 1\r\n"}}));
}

}  // namespace
}  // namespace kestrix
