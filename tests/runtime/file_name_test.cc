#include "runtime/file_name.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "run_error_matchers.h"

namespace kestrix {
namespace {

// The system form of a name: on POSIX with slashes between directories,
// on Windows as written.
std::string System(std::string name) {
#ifndef _WIN32
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
#endif
  return name;
}

#ifdef _WIN32
// A drive letter that names no drive here.
std::string MissingDrive() {
  DWORD drives = GetLogicalDrives();
  for (int letter = 25; letter >= 0; --letter) {
    if ((drives & (1u << letter)) == 0) return std::string(1, 'A' + letter);
  }
  return "";
}
#endif

TEST(FileNameTest, ChecksNamesBeforeAnySystemCall) {
  struct Case {
    std::string name;
    int error;             // 0: accepted
    std::string expected;  // the system name when accepted
  } cases[] = {
      {"TAPE1.FIL", 0, "TAPE1.FIL"},
      {"OUT\\TAPE1.FIL", 0, System("OUT\\TAPE1.FIL")},
      {"..\\TAPE.3", 0, System("..\\TAPE.3")},
      {".\\T.HED", 0, System(".\\T.HED")},
      {"\\NO-SUCH\\X.FIL", 0, System("\\NO-SUCH\\X.FIL")},
      {"A&B$(C).FIL", 0, "A&B$(C).FIL"},
      {"A.B.FIL", 64, ""},
      {"A\tB.FIL", 64, ""},
      {"A\x1b.FIL", 64, ""},
      {"A\"B.FIL", 64, ""},
      {"A+B.FIL", 64, ""},
      {"A,B.FIL", 64, ""},
      {"A;B.FIL", 64, ""},
      {"A<B.FIL", 64, ""},
      {"A=B.FIL", 64, ""},
      {"A>B.FIL", 64, ""},
      {"A[B.FIL", 64, ""},
      {"A]B.FIL", 64, ""},
      {"A|B.FIL", 64, ""},
      {"A*.FIL", 64, ""},
      {"A?.FIL", 64, ""},
      {"AB:C.FIL", 64, ""},
      {"...\\A.FIL", 64, ""},
      {"A\x1f.FIL", 64, ""},  // the last control code
      // A file part with nothing before its dot.
      {".FIL", 64, ""},
      {"SUB\\.FIL", 64, ""},
      {"\\.HED", 64, ""},
      {"D:\\CATS\\.FIL", 64, ""},
      {"D:.1", 64, ""},
      // The original platform's devices, in any case, with or without
      // directories and extension.
      {"CON.FIL", 64, ""},
      {"prn.HED", 64, ""},
      {"SUB\\AUX.1", 64, ""},
      {"NUL", 64, ""},
      {"COM1.FIL", 64, ""},
      {"COM9.FIL", 64, ""},
      {"LPT1.FIL", 64, ""},
      {"D:\\LPT9.FIL", 64, ""},
      {"COM0.FIL", 0, "COM0.FIL"},
      {"COM10.FIL", 0, "COM10.FIL"},
      {"CONS.FIL", 0, "CONS.FIL"},
      {"CON\\T.FIL", 0, System("CON\\T.FIL")},
      {"", 64, ""},
      {std::string(130, 'A'), 64, ""},
      {std::string(129, 'A'), 0, std::string(129, 'A')},
#ifdef _WIN32
      // A drive is taken when it is there; one that is not is unavailable.
      {"C:TAPE.FIL", 0, "C:TAPE.FIL"},
      {"c:\\OUT\\TAPE.FIL", 0, "c:\\OUT\\TAPE.FIL"},
      {MissingDrive() + ":TAPE.FIL", 68, ""},
      {MissingDrive() + ":\\TAPE.FIL", 68, ""},
#else
      // There are no drives here.
      {"C:TAPE.FIL", 68, ""},
      {"Z:\\TAPE.FIL", 68, ""},
#endif
  };
  for (const Case& c : cases) {
    std::string got;
    int error = ErrorRaisedBy([&] { got = SystemFileName(c.name); });
    EXPECT_EQ(error, c.error) << "name: " << c.name;
    EXPECT_EQ(got, c.expected) << "name: " << c.name;
  }
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// A colon is a drive's only after its letter: any other, after a drive
// too, makes the name bad before the system is asked about the drive.
TEST(FileNameTest, SecondColonAfterADriveIsABadName) {
  for (std::string name : {"d:x:y", "D:X:Y.FIL", "D:\\X:Y.HED", "D::X.1"}) {
    EXPECT_EQ(ErrorRaisedBy([&] { SystemFileName(name); }), 64)
        << "name: " << name;
  }
}

}  // namespace
}  // namespace kestrix
