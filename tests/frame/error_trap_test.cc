#include "frame/error_trap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "runtime/run_error.h"

namespace kestrix {
namespace {

TEST(ErrorTrapTest, FailureLineForStandardError) {
  struct Case {
    RunError error;
    std::string tape_name;
    std::string line;
  } cases[] = {
      {{6, 0}, "T", "kestrix: T: error 6 (Overflow) at line 0\n"},
      {{5, 300},
       "LONGTAPE",
       "kestrix: LONGTAPE: error 5 (Illegal function call) at line 300\n"},
      {{72, 300}, "T", "kestrix: T: error 72 (Disk-media error) at line 300\n"},
      {{5, 16000},
       "",
       "kestrix: error 5 (Illegal function call) at line 16000\n"},
      {{99, 0}, "T", "kestrix: T: error 99 at line 0\n"},
      {{75, 100, EACCES, "T.FIL"},
       "T",
       "kestrix: T.FIL: Permission denied (error 75 at line 100)\n"},
      {{61, 300, ENOSPC, "OUT/T.FIL"},
       "OUT\\T",
       "kestrix: OUT/T.FIL: No space left on device (error 61 at line 300)\n"},
      {{53, 200, ENOENT, "T.1"},
       "T",
       "kestrix: T.1: No such file or directory (error 53 at line 200)\n"},
      {{76, 100, 0, "NODIR/T.FIL"},
       "T",
       "kestrix: NODIR/T.FIL: error 76 (Path not found) at line 100\n"},
      {{7, 150, ENOMEM, ""},
       "T",
       "kestrix: T: Cannot allocate memory (error 7 at line 150)\n"},
      // A lock on the catalogue that another run holds.
      {{70, 100, EWOULDBLOCK, "T.FIL"},
       "T",
       "kestrix: T.FIL: another run is writing this file (error 70 at line "
       "100)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureLine(c.error, c.tape_name), c.line)
        << "error " << c.error.number << " errno " << c.error.system_error;
  }
}

TEST(ErrorTrapTest, EveryErrorNumberHasItsMeaning) {
  struct Case {
    int number;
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
    EXPECT_EQ(ErrorMeaning(c.number), c.meaning) << c.number;
  }
}

}  // namespace
}  // namespace kestrix
