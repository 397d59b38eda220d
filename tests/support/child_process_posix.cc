/*
 * Runs a program through fork and execvp with its output going to two temporary files, and looks
 * at processes through /proc. The constructor makes the files and starts the child, Wait collects
 * its status and then reads them, and the destructor kills a child not waited for and removes the
 * files. WaitFor polls a condition, such as one built on ProcessState or ListingSoFar.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "child_process.h"
#include "scratch_dir.h"

namespace kestrix {

namespace {

std::string TempFile() {
  std::string name =
      (std::filesystem::temp_directory_path() / "kestrix-out-XXXXXX").string();
  // mkstemp writes the final name over the X's and creates the file, so the child can open it
  // without O_CREAT.
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot make a temporary file");
  close(fd);
  return name;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv,
             const ChildOptions& options) {
  out_file_ = TempFile();
  err_file_ = TempFile();
  std::string path = options.path.empty()
                         ? BinDir() + ":/usr/local/bin:/usr/bin:/bin"
                         : options.path;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  // The parent leaves here; the rest of the constructor runs in the child only and ends in execvp
  // or _exit.
  if (pid_ != 0) return;

  setenv("PATH", path.c_str(), 1);
  // TAPE is dropped before the test's own entries are applied, so a test can still set it.
  unsetenv("TAPE");
  for (const std::string& entry : options.environment) {
    std::size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(),
           1);
  }
  int in = open(options.input.empty() ? "/dev/null" : options.input.c_str(),
                O_RDONLY);
  int out = open(options.unwritable_output ? "/dev/full" : out_file_.c_str(),
                 O_WRONLY | O_TRUNC);
  int err = open(err_file_.c_str(), O_WRONLY | O_TRUNC);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // An ignored signal stays ignored across exec, so the default is put back for the program.
  signal(SIGPIPE, SIG_DFL);
  if (options.before_exec) options.before_exec();
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
  // _exit skips the exit handlers and stream buffers copied from the parent.
  _exit(127);
}

Child::~Child() {
  // After Wait pid_ is -1, and kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(out_file_.c_str());
  unlink(err_file_.c_str());
}

ChildResult Child::Wait() {
  ChildResult result;
  int status = 0;
  // A signal can interrupt the wait before the child has ended; the call is then repeated.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadFile(out_file_);
  result.err = ReadFile(err_file_);
  return result;
}

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    usleep(10000);
  }
  return false;
}

char ProcessState(int pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold blanks or a parenthesis, so the
  // last one is sought; the state letter is two places on.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size()
             ? 0
             : stat[close + 2];
}

long long ListingSoFar(int run, int volume) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return -1;
  long long size = -1;
  const std::string wanted = std::string("/v=") + std::to_string(volume);
  while (dirent* entry = readdir(processes)) {
    std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file("/proc/" + pid + "/stat");
    std::stringstream stat;
    stat << stat_file.rdbuf();
    std::string text = stat.str();
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state;
    int parent = 0;
    fields >> state >> parent;
    if (parent != run) continue;
    std::ifstream command_file("/proc/" + pid + "/cmdline");
    std::stringstream command;
    command << command_file.rdbuf();
    std::string arguments = command.str();
    // Arguments in cmdline each end with a zero byte. Matching it too keeps /v=1 from being found
    // in /v=12.
    if (arguments.find(std::string("Search") + '\0') == std::string::npos ||
        arguments.find(wanted + '\0') == std::string::npos) {
      continue;
    }
    struct stat output;
    // stat follows the fd/1 link to the open file itself, which works even when that file has no
    // name.
    if (::stat(("/proc/" + pid + "/fd/1").c_str(), &output) == 0) {
      size = output.st_size;
      break;
    }
  }
  closedir(processes);
  return size;
}

}  // namespace kestrix
