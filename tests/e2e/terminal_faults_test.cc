// Runs on a pseudo terminal this test holds itself, for what only the
// terminal shows: the bytes as they arrive and when, a hang-up of the
// terminal in the middle of a run, and descriptions of terminals that
// only a user's own terminfo would have.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "terminal_grid.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// An environment entry that lets a shim built without the sanitizers be
// preloaded into a run built with them.
std::string AsanOptions() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
         "verify_asan_link_order=0";
}

// kestrix on a raw 80x25 pseudo terminal of this test's, in the current
// directory, with bin/ first on PATH: the bytes it draws, each with the
// time it arrived, and its exit status.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& arguments,
         const std::vector<std::string>& environment, bool ignore_hang_up) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    termios modes{};
    cfmakeraw(&modes);
    std::vector<std::string> argv = {BinDir() + "/kestrix"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = {
        "PATH=" + (fs::current_path() / "bin").string() + ":" + BinDir() +
            ":/usr/bin:/bin",
        "TAPE=tape.img",
        "TERM=xterm",
        "LC_ALL=C.UTF-8",
        "NO_COLOR=",
        "HOME=" + fs::current_path().string()};
    // An entry given replaces the one of the same name.
    for (const std::string& entry : environment) {
      std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env,
                    [&](const std::string& e) { return e.starts_with(name); });
      env.push_back(entry);
    }
    std::vector<char*> argv_c, env_c;
    for (std::string& a : argv) argv_c.push_back(a.data());
    argv_c.push_back(nullptr);
    for (std::string& e : env) env_c.push_back(e.data());
    env_c.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, &modes, &size);
    if (pid_ == 0) {
      if (ignore_hang_up) signal(SIGHUP, SIG_IGN);
      execve(argv_c[0], argv_c.data(), env_c.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    HangUp();
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until `text` has arrived (true), or the terminal's end or 30
  // seconds (false).
  bool ReadUntil(const std::string& text) {
    for (double end = Seconds() + 30; Seconds() < end;) {
      if (out.find(text) != std::string::npos) return true;
      if (!ReadSome()) return false;
    }
    return out.find(text) != std::string::npos;
  }

  // Closes the terminal's other side, as a closed terminal window does.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  int Wait() {
    while (master_ >= 0 && ReadSome()) {
    }
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ =
        WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return status_;
  }

  std::string out;
  std::vector<double> arrived;  // the time each byte of `out` arrived

 private:
  bool ReadSome() {
    pollfd ready = {master_, POLLIN, 0};
    int polled = poll(&ready, 1, 1000);
    if (polled < 0 && errno == EINTR) return true;
    if (polled == 0) return true;
    char bytes[4096];
    ssize_t got = read(master_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;
    double now = Seconds();
    out.append(bytes, static_cast<std::size_t>(got));
    arrived.insert(arrived.end(), static_cast<std::size_t>(got), now);
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A terminal window closed in the middle of a run started with hang-ups
// ignored (under nohup): nothing more can be drawn, which is no failure of
// the run's; it goes on to the end of the tape and writes every record.
TEST(TerminalFaultsTest, HangUpWithSigHupIgnoredEndsWithWholeFiles) {
  ScratchDir scratch;
  WriteFile("tape.img",
            "VOLUME\nTITLE One\nFILE A.TXT 1 01-01-90 01:00 AM\n"
            "VOLUME\nTITLE Two\nDELAY 1\nFILE B.TXT 2 01-01-90 01:00 AM\n");
  PtyRun run({"t"}, {}, true);
  ASSERT_TRUE(run.ReadUntil("Working on Volume 2"));
  run.HangUp();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(FilesLeft(scratch),
            (Files{{"T.FIL",
                    "T,1,\\,A.TXT,01-01-90  ,01:00,AM,1\r\n"
                    "T,2,\\,B.TXT,01-01-90  ,01:00,AM,2\r\n"},
                   {"T.HED",
                    "T,1,,,01-01-80  ,12:00,AM,,One\r\n"
                    "T,2,,,01-01-80  ,12:00,AM,,Two\r\n"}}));
}

// The bell of an error right after the closing tone comes only once the
// tone has sounded its 2 ticks: a bell at once would cut it short. (The
// close of the catalogue fails by a preloaded shim, after the tone.)
TEST(TerminalFaultsTest, BellRightAfterTheToneWaitsForIt) {
  ScratchDir scratch;
  WriteFile("tape.img",
            "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n");
  PtyRun run({"t"},
             {"LD_PRELOAD=" + BinDir() + "/close_fails.so",
              "CLOSE_FAILS_FOR=T.FIL", AsanOptions()},
             false);
  EXPECT_EQ(run.Wait(), 1);
  std::size_t tone = run.out.find('\a');
  ASSERT_NE(tone, std::string::npos);
  std::size_t bell = run.out.find('\a', tone + 1);
  ASSERT_NE(bell, std::string::npos);
  EXPECT_EQ(run.out.find('\a', bell + 1), std::string::npos);
  // 2 ticks of 18.2 a second; the first bell's own way here may have
  // taken a little of it.
  EXPECT_GE(run.arrived[bell] - run.arrived[tone], 2 / 18.2 - 0.01);
  TerminalGrid grid(25, 80);
  grid.Feed(run.out);
  EXPECT_EQ(grid.Row(9).substr(0, 33), "Error # 57  Occurred at line  300");
}

// Where the user types after the tape program's bare carriage return or
// backspace, which move its cursor and change no character: the terminal's
// cursor is shown there. (The program rings the bell after the move, so
// that the bytes up to the bell are what the terminal showed then.)
TEST(TerminalFaultsTest, CursorAfterTapeProgramsBareCarriageReturnOrBackspace) {
  struct Case {
    const char* what;
    const char* move;
    int column;  // of the cursor after it, on row 8
  } cases[] = {
      {"carriage return", "\\r", 1},
      {"backspace", "\\b", 11},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFakeTape(std::string("case \"$5\" in\n") +
                  "  /v=1) printf '\\r\\nInsert tape' >&2; sleep 0.3\n"
                  "        printf '" +
                  c.move +
                  "' >&2; sleep 0.3; printf '\\a' >&2\n"
                  "        printf 'Error 45: Volume not found.\\r\\n' ;;\n"
                  "esac");
    PtyRun run({"t"}, {}, false);
    EXPECT_EQ(run.Wait(), 0) << c.what;
    std::size_t bell = run.out.find('\a');
    ASSERT_NE(bell, std::string::npos) << c.what;
    TerminalGrid grid(25, 80);
    grid.Feed(std::string_view(run.out).substr(0, bell));
    EXPECT_EQ(grid.faults, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(grid.Row(8), "Insert tape") << c.what;
    EXPECT_EQ(grid.CursorRow(), 8) << c.what;
    EXPECT_EQ(grid.CursorColumn(), c.column) << c.what;
  }
}

// A terminal described in the user's own terminfo: the cursor is hidden
// only where it can be shown again, and shown again with the sequence
// alone, its padding left to the terminal library (never as "$<5>" or
// pad bytes).
TEST(TerminalFaultsTest, CursorSequencesOfTheDescription) {
  const std::string kHide = "\x1b[?25l", kShow = "\x1b[?25h";
  struct Case {
    const char* what;
    std::string capabilities;
    bool hidden;
    std::string end;  // the run's last bytes
  } cases[] = {
      {"civis but no cnorm", "civis=\\E[?25l, cnorm@,", false,
       "\x1b[24;1H\x1b(B\x1b[m"},
      {"padding in cnorm", "civis=\\E[?25l, cnorm=\\E[?25h$<5>,", true,
       "\x1b[24;1H\x1b(B\x1b[m" + kShow},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    WriteFile("tape.img",
              "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n");
    WriteFile("kx.src", "kx-test|a terminal of the user's own,\n\t" +
                            c.capabilities + " use=xterm,\n");
    ChildResult compiled =
        RunChild({"tic", "-x", "-o", "terminfo", "kx.src"}, {});
    ASSERT_EQ(compiled.status, 0) << c.what << ": " << compiled.err;
    PtyRun run({"t"},
               {"TERM=kx-test", "TERMINFO=" + scratch.path() + "/terminfo"},
               false);
    EXPECT_EQ(run.Wait(), 0) << c.what;
    EXPECT_EQ(run.out.find(kHide) != std::string::npos, c.hidden) << c.what;
    EXPECT_EQ(run.out.find(kShow) != std::string::npos, c.hidden) << c.what;
    EXPECT_EQ(run.out.find('\0'), std::string::npos) << c.what;
    EXPECT_EQ(run.out.find("$<"), std::string::npos) << c.what;
    EXPECT_TRUE(run.out.ends_with(c.end)) << c.what;
    EXPECT_EQ(ReadFile("T.FIL"), "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n")
        << c.what;
  }
}

}  // namespace
}  // namespace kestrix
