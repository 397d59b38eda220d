// A file whose close fails (the disk could not write back what it held)
// is a failure the user is told of, never a run reported as a success.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

using Files = std::map<std::string, std::string>;

const char kImage[] = "VOLUME\nTITLE Only\nFILE A.TXT 10 01-01-90 01:00 AM\n";

// Options that preload the shim making every close of `name` fail with
// EIO (tests/support/close_fails.cc).
ChildOptions CloseFailsFor(const ScratchDir& scratch, const std::string& name) {
  ChildOptions options = InScratch(scratch);
  options.environment.push_back("LD_PRELOAD=" + BinDir() + "/close_fails.so");
  options.environment.push_back("CLOSE_FAILS_FOR=" + name);
  // Under AddressSanitizer the shim comes before its library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                (asan ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0");
  return options;
}

// The close of an output file at the end of the run fails: error 57 in
// the group of the end of the run, on the screen and on standard error;
// the records written stay, and so does the end-of-tape listing the
// abandoned end of the run did not get to delete.
TEST(FailingCloseTest, CloseThatFailsIsReported) {
  for (std::string name : {"T.FIL", "T.HED"}) {
    ScratchDir scratch;
    WriteFile("tape.img", kImage);
    std::string end_of_tape = Search("tape.img", 2).out;
    ChildResult run = Kestrix({"t"}, CloseFailsFor(scratch, name));
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.err, "kestrix: " + name +
                           ": Input/output error (error 57 at line 300)\n")
        << name;
    EXPECT_EQ(ScreenRows(run.out),
              RunScreen({StatusRow(1, "Only"), StatusRow(2, "End of Tape..."),
                         "Error # 57  Occurred at line  300"}))
        << name;
    EXPECT_EQ(FilesLeft(scratch),
              (Files{{"T.FIL", "T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\n"},
                     {"T.HED", "T,1,,,01-01-80  ,12:00,AM,,Only\r\n"},
                     {"T.2", end_of_tape}}))
        << name;
  }
}

}  // namespace
}  // namespace kestrix
