/*
 * Keeps the statement group in force and throws the run's numbered errors. Each throwing function
 * copies the group into the RunError at the throw, so a GroupScope that restores the caller's
 * group during unwinding does not alter what is reported.
 */
#include "runtime/run_error.h"

namespace kestrix {
namespace {

StatementGroup current_group = kGroupStartUp;

struct Meaning {
  ErrorNumber number;
  std::string_view text;
};

// A number without a row here gets an empty meaning, so a new ErrorNumber needs its row as well.
constexpr Meaning kMeanings[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

StatementGroup CurrentGroup() { return current_group; }
void SetGroup(StatementGroup group) { current_group = group; }

std::string_view ErrorMeaning(ErrorNumber number) {
  for (const Meaning& meaning : kMeanings) {
    if (meaning.number == number) return meaning.text;
  }
  return {};
}

void Raise(ErrorNumber number) { throw RunError(number, current_group); }

void Raise(ErrorNumber number, int system_error, std::string_view file) {
  throw RunError(number, current_group, system_error, std::string(file));
}

// RunError's constructor takes no words, so they are set on the object before the throw. The
// system code keeps its default of 0, since no system call failed.
void RaiseSaying(ErrorNumber number, std::string_view words) {
  RunError error(number, current_group);
  error.words = std::string(words);
  throw error;
}

void RaiseSaying(ErrorNumber number, std::string_view file,
                 std::string_view words) {
  RunError error(number, current_group, 0, std::string(file));
  error.words = std::string(words);
  throw error;
}

}  // namespace kestrix
