#include "runtime/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "run_error_matchers.h"

namespace kestrix {
namespace {

TEST(FileNameTest, ChecksNamesBeforeAnySystemCall) {
  struct Case {
    std::string name;
    int error;             // 0: accepted
    std::string expected;  // the system name when accepted
  } cases[] = {
      {"TAPE1.FIL", 0, "TAPE1.FIL"},
      {"OUT\\TAPE1.FIL", 0, "OUT/TAPE1.FIL"},
      {"..\\TAPE.3", 0, "../TAPE.3"},
      {".\\T.HED", 0, "./T.HED"},
      {"\\NO-SUCH\\X.FIL", 0, "/NO-SUCH/X.FIL"},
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
      {"", 64, ""},
      {std::string(130, 'A'), 64, ""},
      {std::string(129, 'A'), 0, std::string(129, 'A')},
      {"C:TAPE.FIL", 68, ""},
      {"Z:\\TAPE.FIL", 68, ""},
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
