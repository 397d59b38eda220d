// Runs the built programs as a user would: in the current directory, with
// standard input from /dev/null (NUL on Windows), their output captured.
#ifndef KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_
#define KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

namespace kestrix {

// Where the build put kestrix and Tape.
std::string BinDir();

struct ChildOptions {
  // NAME=value entries added to (or replacing those of) the environment.
  std::vector<std::string> environment;
  // The PATH the child sees; empty: the build's bin directory, then the
  // usual PATH.
  std::string path;
  // Runs in the child just before the program starts (limits, user); POSIX
  // only.
  std::function<void()> before_exec;
  // The file standard input reads; empty: /dev/null.
  std::string input;
  // Standard output takes no byte: every write fails (on POSIX the full
  // device, on Windows a handle open for reading only).
  bool unwritable_output = false;
};

struct ChildResult {
  // Exit status, or 128 + the signal that ended it (on Windows the exit
  // code as it is).
  int status = -1;
  // The signal that ended it, 0 when it exited (POSIX).
  int signal = 0;
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts argv[0] found on the child's PATH (on Windows with .exe added
  // when it has no extension).
  Child(const std::vector<std::string>& argv, const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The process id (POSIX).
  int pid() const { return pid_; }
  ChildResult Wait();

 private:
  int pid_ = -1;
  void* process_ = nullptr;  // the process's handle (Windows)
  std::string out_file_;
  std::string err_file_;
};

inline ChildResult RunChild(const std::vector<std::string>& argv,
                            const ChildOptions& options = {}) {
  return Child(argv, options).Wait();
}

// Text as the programs write it on their standard output and error: each
// line ended by CR LF on Windows, by LF alone elsewhere.
std::string WithSystemLineEnds(const std::string& text);

// The transcript's 25 rows, without their line ends.
std::vector<std::string> ScreenRows(const std::string& transcript);

#ifndef _WIN32
// True once the condition holds, looked at every 10 ms for up to 10 s;
// false if it never did.
bool WaitFor(const std::function<bool()>& condition);

// The state letter of a process in /proc (R, S, T, Z...), or 0 once it is
// gone.
char ProcessState(int pid);

// How many bytes of volume `volume`'s listing the tape program that run
// `run` started has written so far, or -1 while none of its tape programs
// lists that volume. The run holds the listing as a file of its own, with
// no name while it is written, so it is found through the program's
// standard output.
long long ListingSoFar(int run, int volume);
#endif

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_
