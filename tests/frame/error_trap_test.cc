/*
 * Checks how a failure is put into words: the one line written for standard error, and the short
 * meaning of an error number. Both tests walk a table of cases and compare whole strings, so a
 * changed space or bracket fails. The system's error codes and its words for them come from
 * per-platform constants and Words, which lets one table serve Windows and the other systems.
 */
#include "frame/error_trap.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <string>

#include "runtime/file_system.h"
#include "runtime/run_error.h"

namespace kestrix {
namespace {

// The failures the cases name, as the system numbers them, and its words
// for them.
#ifdef _WIN32
constexpr int kDenied = ERROR_ACCESS_DENIED;
constexpr int kFull = ERROR_DISK_FULL;
constexpr int kMissing = ERROR_FILE_NOT_FOUND;
constexpr int kNoMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr int kLocked = ERROR_SHARING_VIOLATION;
// Takes the words from SystemErrorText, so on Windows the cases check where the words stand in the
// line, not the words themselves.
std::string Words(int system_error) { return SystemErrorText(system_error); }
#else
constexpr int kDenied = EACCES;
constexpr int kFull = ENOSPC;
constexpr int kMissing = ENOENT;
constexpr int kNoMemory = ENOMEM;
constexpr int kLocked = EWOULDBLOCK;
// Fixed strings, so here the system's wording is checked too. A code without a case, such as
// kLocked, gives an empty string; a row using one needs a case here or must call SystemErrorText,
// as the last row below does.
std::string Words(int system_error) {
  switch (system_error) {
    case EACCES:
      return "Permission denied";
    case ENOSPC:
      return "No space left on device";
    case ENOENT:
      return "No such file or directory";
    case ENOMEM:
      return "Cannot allocate memory";
  }
  return "";
}
#endif

// A failure of the lock itself, as the file system marks it.
RunError LockHeldElsewhere(RunError error) {
  // The error comes in by value, so the flag is set on a copy and the call can stand inside the
  // table's initialiser.
  error.held_elsewhere = true;
  return error;
}

TEST(ErrorTrapTest, FailureLineForStandardError) {
  struct Case {
    // In braces: number, group, system code, file. The group decides the line reported, as
    // kGroupListing gives 300; members left out take their defaults.
    RunError error;
    std::string tape_name;
    std::string line;
  } cases[] = {
      {{kOverflow, kGroupStartUp},
       "T",
       "kestrix: T: error 6 (Overflow) at line 0\n"},
      {{kIllegalFunctionCall, kGroupListing},
       "LONGTAPE",
       "kestrix: LONGTAPE: error 5 (Illegal function call) at line 300\n"},
      {{kDiskMediaError, kGroupListing},
       "T",
       "kestrix: T: error 72 (Disk-media error) at line 300\n"},
      {{kIllegalFunctionCall, kGroupRoutine},
       "",
       "kestrix: error 5 (Illegal function call) at line 16000\n"},
      {{static_cast<ErrorNumber>(99), kGroupStartUp},
       "T",
       "kestrix: T: error 99 at line 0\n"},
      {{kPathFileAccessError, kGroupOpenOutputs, kDenied, "T.FIL"},
       "T",
       "kestrix: T.FIL: " + Words(kDenied) + " (error 75 at line 100)\n"},
      {{kDiskFull, kGroupListing, kFull, "OUT/T.FIL"},
       "OUT\\T",
       "kestrix: OUT/T.FIL: " + Words(kFull) + " (error 61 at line 300)\n"},
      {{kFileNotFound, kGroupOpenListing, kMissing, "T.1"},
       "T",
       "kestrix: T.1: " + Words(kMissing) + " (error 53 at line 200)\n"},
      {{kPathNotFound, kGroupOpenOutputs, 0, "NODIR/T.FIL"},
       "T",
       "kestrix: NODIR/T.FIL: error 76 (Path not found) at line 100\n"},
      {{kOutOfMemory, kGroupVolumeStart, kNoMemory, ""},
       "T",
       "kestrix: T: " + Words(kNoMemory) + " (error 7 at line 150)\n"},
      // A lock on the catalogue that another run holds.
      {LockHeldElsewhere(
           {kPermissionDenied, kGroupOpenOutputs, kLocked, "T.FIL"}),
       "T",
       "kestrix: T.FIL: another run is writing this file (error 70 at line "
       "100)\n"},
      // The same code from a call that takes no lock (an open refused for
      // a lease another program holds) has the system's words.
      {{kPermissionDenied, kGroupVolumeStart, kLocked, "T.1"},
       "T",
       "kestrix: T.1: " + SystemErrorText(kLocked) +
           " (error 70 at line 150)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureLine(c.error, c.tape_name), c.line)
        << "error " << c.error.number << " errno " << c.error.system_error;
  }
}

// The last two rows, 0 and 52, have no meaning and must give an empty string, not a placeholder
// text.
TEST(ErrorTrapTest, EveryErrorNumberHasItsMeaning) {
  struct Case {
    int number;  // as the user reads it, whether the program raises it or not
    const char* meaning;
  } cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, ""},
      {52, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMeaning(static_cast<ErrorNumber>(c.number)), c.meaning)
        << c.number;
  }
}

}  // namespace
}  // namespace kestrix
