/*
 * Builds the replacement for a file under a temporary name, or under none, and swaps it in by
 * rename. Make opens the stream, the caller writes through it and may copy permissions onto it,
 * and Place flushes, links where needed, closes and renames; the destructor removes a named file
 * that was not placed. named_ tells the object whether there is a name to remove, and outside
 * Windows g_named with its flag tells a signal handler. Those globals hold a single name, so the
 * handler can clean up one new file at a time.
 */
#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tape {
namespace {

namespace fs = std::filesystem;

long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<long>(getpid());
#endif
}

std::string Utf8Name(const fs::path& path) {
  std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

#ifndef _WIN32
// The new file while it has a name, as a signal handler sees it.
char g_named[4096];
// The handler reads g_named only when this is set, so the name is copied in full before the flag
// goes up.
volatile sig_atomic_t g_named_made = 0;

// Holds off the signals that would end the program for its length, so
// that a handler never finds a name half recorded.
class HeldEndingSignals {
 public:
  HeldEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      sigaddset(&ending, signal_number);
    }
    // A signal that arrives meanwhile stays pending until the destructor puts the saved mask back.
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~HeldEndingSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldEndingSignals(const HeldEndingSignals&) = delete;
  HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

// Records the name for the handler; false when it is too long to.
bool RecordName(const std::string& name) {
  // The terminator needs a byte too: 4095 bytes is the longest name that fits.
  if (name.size() >= sizeof g_named) return false;
  std::memcpy(g_named, name.c_str(), name.size() + 1);
  g_named_made = 1;
  return true;
}
#endif

}  // namespace

NewFile::NewFile(const fs::path& target, const std::string& ending)
    : target_(target) {
  fs::path name = target.filename();
  // Target a.img, ending .new- and process 4321 give a.img.new-4321, in the target's own directory
  // so that the rename stays within it.
  name += ending + std::to_string(ProcessId());
  name_ = target.parent_path() / name;
}

NewFile::~NewFile() {
  // A failed Place leaves the stream closed and null but may leave named_ set, so each is checked
  // by itself.
  if (out_ != nullptr) std::fclose(out_);
  if (named_) {
#ifndef _WIN32
    HeldEndingSignals held;
    g_named_made = 0;
#endif
    std::error_code failure;
    fs::remove(name_, failure);
  }
}

bool NewFile::Make(std::string& why) {
#ifdef _WIN32
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 2; ++tries) {
    fd = _wopen(name_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                _S_IREAD | _S_IWRITE);
    // A file of a dead process that had this one's id.
    if (fd < 0 && errno == EEXIST && tries == 0) {
      std::error_code failure;
      fs::remove(name_, failure);
    }
  }
  if (fd >= 0) named_ = true;
#else
  HeldEndingSignals held;
  fs::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  int fd = -1;
  errno = EOPNOTSUPP;
#ifdef O_TMPFILE
  fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
  // Where the file system cannot make a file without a name, the file
  // gets one at once.
  if (fd < 0 && name_.native().size() >= sizeof g_named) {
    // A name too long to record is refused before the file exists, as the handler could not remove
    // it.
    errno = ENAMETOOLONG;
  } else if (fd < 0) {
    for (int tries = 0; fd < 0 && tries < 2; ++tries) {
      fd = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      // A leftover under this process's id is removed once; a second collision is the failure
      // reported.
      if (fd < 0 && errno == EEXIST && tries == 0) unlink(name_.c_str());
    }
    if (fd >= 0) named_ = RecordName(name_.native());
  }
#endif
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  out_ = fdopen(fd, "wb");
  if (out_ == nullptr) {
    why = std::strerror(errno);
    close(fd);
    return false;
  }
  return true;
}

void NewFile::TakePermissionsOf(const fs::path& file) {
  std::error_code failure;
  fs::perms permissions = fs::status(file, failure).permissions();
  if (failure) return;
#ifdef _WIN32
  fs::permissions(name_, permissions, failure);
#else
  // Goes through the descriptor, because the file may have no name yet.
  fchmod(fileno(out_), static_cast<mode_t>(permissions));
#endif
}

bool NewFile::Place(std::string& why, bool durable) {
  // ferror also catches a write that failed earlier, so callers need not check each one.
  bool written = std::fflush(out_) == 0 && !std::ferror(out_);
  int error = errno;
#ifdef _WIN32
  if (written && durable && _commit(_fileno(out_)) != 0) {
    written = false;
    error = errno;
  }
#else
  // The data must reach the disk before the rename gives it the target's name.
  if (written && durable && fsync(fileno(out_)) != 0) {
    written = false;
    error = errno;
  }
  // Held to the end of the call, so that no signal falls between linking the name and recording
  // it, or between the rename and clearing the record.
  HeldEndingSignals held;
  if (written && !named_) {
    // /proc names the open file: linking it so needs no privilege.
    std::string open_file = "/proc/self/fd/" + std::to_string(fileno(out_));
    for (int tries = 0; !named_ && tries < 2; ++tries) {
      if (linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name_.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
        named_ = RecordName(name_.native());
        if (!named_) unlink(name_.c_str());
      } else if (errno == EEXIST && tries == 0) {
        unlink(name_.c_str());
      } else {
        break;
      }
    }
    if (!named_) {
      written = false;
      error = errno;
    }
  }
#endif
  bool closed = std::fclose(out_) == 0;
  // An earlier failure keeps its own errno; that of closing counts only when all before it went
  // well.
  if (written && !closed) error = errno;
  written = written && closed;
  out_ = nullptr;
  std::error_code failure;
  if (written) fs::rename(name_, target_, failure);
  if (!written || failure) {
    why = failure ? failure.message() : std::strerror(error);
    return false;  // the destructor removes the new file
  }
#ifndef _WIN32
  g_named_made = 0;
#endif
  named_ = false;
  return true;
}

// Call it before Make: this process's own named file would match as well.
void NewFile::RemoveLeftovers(const fs::path& target,
                              const std::string& ending) {
  fs::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  const std::string prefix = Utf8Name(target) + ending;
  std::error_code failure;
  for (fs::directory_iterator it(directory, failure), end;
       !failure && it != end; it.increment(failure)) {
    std::string name = Utf8Name(it->path());
    // At least one digit and nothing else must follow the prefix: a.img.new-12 is removed,
    // a.img.new- and a.img.new-12b stay.
    if (name.size() <= prefix.size() || !name.starts_with(prefix) ||
        name.find_first_not_of("0123456789", prefix.size()) !=
            std::string::npos) {
      continue;
    }
    // A separate error code, so that one file that cannot be removed does not end the loop.
    std::error_code not_removed;
    fs::remove(it->path(), not_removed);
  }
}

void NewFile::RemoveOnSignal() {
#ifndef _WIN32
  if (g_named_made) unlink(g_named);
#endif
}

}  // namespace tape
