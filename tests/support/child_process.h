// Runs the built programs as a user would: in the current directory, with
// standard input from /dev/null, their output captured.
#ifndef KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_
#define KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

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
  // Runs in the child just before the program starts (limits, user).
  std::function<void()> before_exec;
  // The file standard input reads; empty: /dev/null.
  std::string input;
};

struct ChildResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts argv[0] found on the child's PATH.
  Child(const std::vector<std::string>& argv, const ChildOptions& options);
  ~Child();
  pid_t pid() const { return pid_; }
  ChildResult Wait();

 private:
  pid_t pid_ = -1;
  std::string out_file_;
  std::string err_file_;
};

inline ChildResult RunChild(const std::vector<std::string>& argv,
                            const ChildOptions& options = {}) {
  return Child(argv, options).Wait();
}

// The transcript's 25 rows.
std::vector<std::string> ScreenRows(const std::string& transcript);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_CHILD_PROCESS_H_
