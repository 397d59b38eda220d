/*
 * Checks that closing a run's files together writes out what they hold and leaves them closed,
 * even when one of them fails.
 */
#include "volumes/run_files.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "run_error_matchers.h"
#include "scratch_dir.h"

namespace kestrix {
namespace {

TEST(RunFilesTest, CloseAllClosesEveryFile) {
  ScratchDir scratch;
  RunFiles files;
  files.catalogue.Open("T.FIL");
  files.header.Open("T.HED");
  files.catalogue.Write("fil");
  files.header.Write("hed");
  files.CloseAll();
  EXPECT_FALSE(files.catalogue.IsOpen());
  EXPECT_FALSE(files.header.IsOpen());
  EXPECT_EQ(ReadFile("T.FIL"), "fil");
  EXPECT_EQ(ReadFile("T.HED"), "hed");
}

#ifndef _WIN32
// A failure on one file does not keep the others from being written
// out: the first failure is raised once every file was closed.
TEST(RunFilesTest, CloseAllGoesOnPastAFailingFile) {
  ScratchDir scratch;
  WriteFile("T.1", "listing\r\n");
  // The limit of 3 bytes parts the two outputs: the 6 bytes for T.FIL exceed it, while the 3 of
  // "hed" just fit. T.1 is written beforehand, outside the limit.
  EXPECT_EQ(UnderFileSizeLimit(
                3,
                [] {
                  RunFiles files;
                  files.listing.Open("T.1");
                  files.catalogue.Open("T.FIL");
                  files.header.Open("T.HED");
                  // Neither write is expected to raise: both stand outside ErrorRaisedBy(), so the
                  // failure has to surface in CloseAll().
                  files.catalogue.Write("lost\r\n");
                  files.header.Write("hed");
                  int error = ErrorRaisedBy([&] { files.CloseAll(); });
                  return error == 61 && !files.listing.IsOpen() &&
                         !files.catalogue.IsOpen() && !files.header.IsOpen();
                }),
            0);
  EXPECT_EQ(ReadFile("T.1"), "listing\r\n");
  EXPECT_EQ(ReadFile("T.FIL"), "");
  // Shows that the header was still written out despite the catalogue's failure.
  EXPECT_EQ(ReadFile("T.HED"), "hed");
}
#endif

}  // namespace
}  // namespace kestrix
