// Interrupts end the run promptly, whatever the tape program does and
// however many signals come, and the records converted so far are always
// written out whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// Starts kestrix on tape.img with bin/ of the scratch directory first on
// PATH, in a process group of its own.
std::unique_ptr<Child> Start(const ScratchDir& scratch,
                             const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {BinDir() + "/kestrix"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.before_exec = [] {
    setpgid(0, 0);
    // As from an interactive shell, whatever the test runner ignores.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ::signal(signal, SIG_DFL);
    }
  };
  return std::make_unique<Child>(argv, InScratch(scratch, options));
}

// The size of a file, 0 while it is not there.
std::uintmax_t SizeOf(const std::string& name) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(name, error);
  return error ? 0 : size;
}

// A tape program that ignores SIGINT and SIGTERM is killed when the grace
// period is over, or at once when the user asks again; either way the
// records of the volumes before it are written out.
TEST(InterruptTest, StubbornTapeProgramIsKilled) {
  struct Case {
    const char* what;
    int signals;
    std::chrono::milliseconds at_least, at_most;
  } cases[] = {
      {"one interrupt: two seconds of grace", 1,
       std::chrono::milliseconds(1900), std::chrono::milliseconds(4500)},
      {"asked again: no grace", 2, std::chrono::milliseconds(0),
       std::chrono::milliseconds(1500)},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 3));
    WriteFakeTape(
        "case \"$5\" in /v=2) trap '' INT TERM; printf 'Volume # 2';"
        " sleep 30 ;; esac; exec '" +
        BinDir() + "/Tape' \"$@\"");
    std::unique_ptr<Child> child = Start(scratch, {"t"});
    int run_pid = child->pid();
    ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 2) > 0; }))
        << c.what;
    Clock::time_point asked = Clock::now();
    for (int i = 0; i < c.signals; ++i) {
      kill(child->pid(), SIGINT);
      usleep(100000);
    }
    ChildResult run = child->Wait();
    Clock::duration took = Clock::now() - asked;
    EXPECT_EQ(run.signal, SIGINT) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_GE(took, c.at_least) << c.what;
    EXPECT_LE(took, c.at_most) << c.what;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "Volume 1"), " Working on Volume 2"}))
        << c.what;
    EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", TapeRecords(1, 3)},
                                         {"T.HED", TapeHeaders(1)},
                                         {"T.2", "Volume # 2"}}))
        << c.what;
  }
}

// Closing the terminal sends a burst: the kernel's hang-up, then the
// shell's hang-up, termination and continue, within a millisecond. The
// run ends by the first, with every record written out.
TEST(InterruptTest, BurstOfSignalsKeepsEveryRecord) {
  for (int trial = 0; trial < 3; ++trial) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(3, 300, 30));
    std::unique_ptr<Child> child = Start(scratch, {"t"});
    int run_pid = child->pid();
    ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 3) >= 0; }))
        << trial;
    for (int signal : {SIGHUP, SIGHUP, SIGTERM, SIGCONT}) {
      kill(child->pid(), signal);
    }
    ChildResult run = child->Wait();
    EXPECT_EQ(run.status, 128 + SIGHUP) << trial;
    Files left = FilesLeft(scratch);
    EXPECT_EQ(left["T.FIL"], TapeRecords(2, 300)) << trial;
    EXPECT_EQ(left["T.HED"], TapeHeaders(2)) << trial;
  }
}

// The same burst while the listing is being converted, at any moment:
// the catalogue is cut at a record, never inside one.
TEST(InterruptTest, BurstDuringConversionCutsAtARecord) {
  std::string full = TapeRecords(1, 100000);
  for (int trial = 0; trial < 4; ++trial) {
    ScratchDir scratch;
    WriteFile("tape.img", TapeImage(1, 100000));
    std::unique_ptr<Child> child = Start(scratch, {"t"});
    ASSERT_TRUE(WaitFor([] { return SizeOf("T.FIL") > 0; })) << trial;
    usleep(trial * 5000);
    for (int signal : {SIGHUP, SIGHUP, SIGTERM, SIGCONT}) {
      kill(child->pid(), signal);
    }
    ChildResult run = child->Wait();
    EXPECT_TRUE(run.status == 0 || run.status == 128 + SIGHUP) << trial;
    Files left = FilesLeft(scratch);
    const std::string& catalogue = left["T.FIL"];
    EXPECT_TRUE(full.starts_with(catalogue)) << trial;
    EXPECT_TRUE(catalogue.empty() || catalogue.ends_with("\r\n")) << trial;
    EXPECT_EQ(left["T.HED"], TapeHeaders(1)) << trial;
  }
}

// An interrupt during the wait after the output-name message ends the
// run as interrupted, at once.
TEST(InterruptTest, InterruptDuringTheOutputNameWait) {
  ScratchDir scratch;
  std::unique_ptr<Child> child = Start(scratch, {"a.b"});
  // Nothing else puts the run to sleep: it is in the wait.
  int run_pid = child->pid();
  ASSERT_TRUE(WaitFor([run_pid] { return ProcessState(run_pid) == 'S'; }));
  Clock::time_point asked = Clock::now();
  kill(child->pid(), SIGINT);
  ChildResult run = child->Wait();
  EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000));
  // Ended by the signal itself, as a caller must see it, not by an exit
  // status of 130; and the failure the wait followed is not reported.
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> rows = ScreenRows(run.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], std::string(19, ' ') + " Illegal Output Filename!");
  EXPECT_EQ(FilesLeft(scratch), Files{});
}

// An interrupt that only the program receives (a kill from outside, with
// or without a controlling terminal) asks the tape program to stop with
// SIGTERM, the request to end, never SIGINT; without a controlling
// terminal the tape program's group is asked, so what it started ends
// with it. The tape program starts with SIGPIPE and SIGXFSZ at their
// default, which the run ignores only for itself.
TEST(InterruptTest, OnlyTheProgramInterruptedStopsTheTapeProgramWithSigterm) {
  struct Case {
    const char* what;
    bool controlling_terminal_dropped;
  } cases[] = {
      {"a kill from outside", false},
      {"no controlling terminal", true},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFakeTape(
        "exec 2>/dev/null; trap 'echo TERM >> got; exit 0' TERM;"
        " trap 'echo INT >> got; exit 0'"
        " INT; sed -n 's/^SigIgn:\t//p' /proc/$$/status > ignored;"
        " sleep 60 & echo $! > child.pid;"
        // Until the child is sleep itself: before its exec a signal would
        // reach the shell's handler copied into it, and be lost there.
        " until [ \"$(cat /proc/$!/comm)\" = sleep ]; do :; done;"
        " printf 'Volume # 1';"
        " while :; do sleep 0.05; done");
    ChildOptions options;
    bool drop = c.controlling_terminal_dropped;
    options.before_exec = [drop] {
      if (drop) {
        setsid();
      } else {
        setpgid(0, 0);
      }
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal, SIG_DFL);
      }
    };
    Child child({BinDir() + "/kestrix", "t"}, InScratch(scratch, options));
    int run_pid = child.pid();
    ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 1) > 0; }))
        << c.what;
    kill(child.pid(), SIGINT);
    ChildResult run = child.Wait();
    EXPECT_EQ(run.signal, SIGINT) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(ScreenRows(run.out), RunScreen({" Working on Volume 1"}))
        << c.what;
    std::string ignored = ReadFile("ignored");
    unsigned long mask = std::stoul(ignored, nullptr, 16);
    EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << c.what << ": " << ignored;
    EXPECT_EQ(mask & (1ul << (SIGXFSZ - 1)), 0u) << c.what << ": " << ignored;
    int sleeper = std::stoi(ReadFile("child.pid"));
    if (drop) {
      EXPECT_TRUE(WaitFor([sleeper] {
        char state = ProcessState(sleeper);
        return state == 0 || state == 'Z';
      })) << c.what;
    }
    kill(sleeper, SIGKILL);
    fs::remove("child.pid");
    fs::remove("ignored");
    EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""},
                                         {"T.HED", ""},
                                         {"T.1", "Volume # 1"},
                                         {"got", "TERM\n"}}))
        << c.what;
  }
}

// A tape program stopped by a signal, out of any job control, still gets
// the request to end and acts on it: it is continued, not left to be
// killed when the grace period is over.
TEST(InterruptTest, StoppedTapeProgramEndsBySigterm) {
  ScratchDir scratch;
  WriteFakeTape(
      "exec 2>/dev/null; trap 'echo TERM >> got; exit 0' TERM;"
      " echo $$ > tape.pid; printf 'Volume # 1';"
      " while :; do sleep 0.05; done");
  ChildOptions options;
  options.before_exec = [] {
    setsid();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ::signal(signal, SIG_DFL);
    }
  };
  Child child({BinDir() + "/kestrix", "t"}, InScratch(scratch, options));
  int run_pid = child.pid();
  ASSERT_TRUE(WaitFor([run_pid] { return ListingSoFar(run_pid, 1) > 0; }));
  int tape = std::stoi(ReadFile("tape.pid"));
  kill(tape, SIGSTOP);
  ASSERT_TRUE(WaitFor([tape] { return ProcessState(tape) == 'T'; }));
  kill(child.pid(), SIGTERM);
  ChildResult run = child.Wait();
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ScreenRows(run.out), RunScreen({" Working on Volume 1"}));
  fs::remove("tape.pid");
  EXPECT_EQ(FilesLeft(scratch), (Files{{"T.FIL", ""},
                                       {"T.HED", ""},
                                       {"T.1", "Volume # 1"},
                                       {"got", "TERM\n"}}));
}

// A tape program that puts a FIFO where its listing goes has no hold on
// the run, which reads the listing it holds itself: the run neither waits
// on the FIFO nor writes into it, and leaves it as the program made it.
TEST(InterruptTest, ListingReplacedByAFifoNeverBlocks) {
  struct Case {
    std::string tape;
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::vector<std::string> rows;
  } cases[] = {
      {"rm -f T.1; mkfifo T.1; printf 'Error 45: Volume not found.\\r\\n'",
       {"t"},
       0,
       "",
       {StatusRow(1, "End of Tape...")}},
      {"rm -f T.1; mkfifo T.1; printf 'Error 45: Volume not found.\\r\\n'",
       {"t", "/k", "/v1"},
       0,
       "",
       {StatusRow(1, "End of Tape...")}},
      {"rm -f T.1; mkfifo T.1; exit 3",
       {"t"},
       1,
       "kestrix: T: Tape ended with status 3 on volume 1 (error 57 at line "
       "150)\n",
       {" Working on Volume 1", "Error # 57  Occurred at line  150"}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFakeTape(c.tape);
    std::unique_ptr<Child> child = Start(scratch, c.arguments);
    ChildResult run = child->Wait();
    EXPECT_EQ(run.status, c.status) << c.tape;
    EXPECT_EQ(run.err, c.err) << c.tape;
    EXPECT_EQ(ScreenRows(run.out), RunScreen(c.rows)) << c.tape;
    EXPECT_EQ(FilesLeft(scratch),
              (Files{{"T.1", "<fifo>"}, {"T.FIL", ""}, {"T.HED", ""}}))
        << c.tape;
  }
}

}  // namespace
}  // namespace kestrix
