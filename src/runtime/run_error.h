// The program's one kind of failure: a numbered run-time error, raised where
// an operation fails and reported by the error trap with the statement group
// of the step that was running.
#ifndef KESTRIX_RUNTIME_RUN_ERROR_H_
#define KESTRIX_RUNTIME_RUN_ERROR_H_

#include <string>
#include <string_view>
#include <utility>

namespace kestrix {

// Error numbers the program raises, and kNoError for a call that did not
// fail (FileStatus). Parameters and fields take this type, never a bare
// int, so that a number cannot be passed where a group belongs.
enum ErrorNumber : int {
  kNoError = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Statement groups: where in the run a failing step lies. The values are
// the line numbers the error report shows.
enum StatementGroup : int {
  kGroupStartUp = 0,
  kGroupOpenOutputs = 100,
  kGroupVolumeStart = 150,
  kGroupOpenListing = 200,
  kGroupListing = 300,
  kGroupRoutine = 16000,
};

struct RunError {
  RunError() = default;
  RunError(ErrorNumber number, StatementGroup group, int system_error = 0,
           std::string file = {})
      : number(number),
        group(group),
        system_error(system_error),
        file(std::move(file)) {}

  ErrorNumber number = kNoError;
  StatementGroup group = kGroupStartUp;
  // When a system call failed: the system's code for the failure (errno,
  // or GetLastError on Windows), and the file it was called on in system
  // form (empty when it named no file).
  int system_error = 0;
  std::string file;
  // The file's lock is held by another run.
  bool held_elsewhere = false;
  // Words for standard error in place of the system's, when the failure is
  // another program's (the tape program's exit status); empty otherwise.
  std::string words;
};

// The error's meaning in words ("File not found"), empty for a number the
// program never raises.
std::string_view ErrorMeaning(ErrorNumber number);

// The group in force now.
StatementGroup CurrentGroup();
void SetGroup(StatementGroup group);

// Puts a group in force for one routine and restores the caller's after it,
// however the routine is left.
class GroupScope {
 public:
  explicit GroupScope(StatementGroup group) : saved_(CurrentGroup()) {
    SetGroup(group);
  }
  ~GroupScope() { SetGroup(saved_); }
  GroupScope(const GroupScope&) = delete;
  GroupScope& operator=(const GroupScope&) = delete;

 private:
  StatementGroup saved_;
};

// Abandons the current step: throws RunError with the group in force.
[[noreturn]] void Raise(ErrorNumber number);
// The same for a failed system call, naming its errno and file.
[[noreturn]] void Raise(ErrorNumber number, int system_error,
                        std::string_view file);
// The same for a failure that no system call names, told in `words`.
[[noreturn]] void RaiseSaying(ErrorNumber number, std::string_view words);
// The same naming the file or program it is about (the tape program that
// is nowhere to be found).
[[noreturn]] void RaiseSaying(ErrorNumber number, std::string_view file,
                              std::string_view words);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_RUN_ERROR_H_
