/*
 * Checks the number ErrorForSystemError gives for an errno: first over a range of values with one
 * fixed name, then for ENOENT alone, where the name's directory decides the number.
 */
#include "runtime/file_system_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "scratch_dir.h"

namespace kestrix {
namespace {

// Every failure the system names has its number; any other is a device
// I/O error (57), whatever its errno.
TEST(FileSystemPosixTest, EveryNamedFailureHasItsNumber) {
  const std::map<int, int> named = {
      {ENOENT, 53},       {ENOTDIR, 76}, {EISDIR, 75}, {EACCES, 75},
      {EPERM, 75},        {ENOSPC, 61},  {EFBIG, 61},  {EDQUOT, 61},
      {EMFILE, 67},       {ENFILE, 67},  {EROFS, 70},  {ETXTBSY, 70},
      {ENAMETOOLONG, 64}, {ENOMEM, 7},   {EIO, 57},    {ELOOP, 75},
      {EWOULDBLOCK, 70},  {EEXIST, 75},
  };
  // The sweep starts at 0, which is not in the map, so it too must give 57.
  for (int system_error = 0; system_error < 512; ++system_error) {
    auto it = named.find(system_error);
    int number = it == named.end() ? 57 : it->second;
    EXPECT_EQ(ErrorForSystemError(system_error, "NAME"), number)
        << "errno " << system_error;
  }
  EXPECT_EQ(ErrorForSystemError(EXDEV, "NAME"), 57);
}

TEST(FileSystemPosixTest, MissingFileOrMissingDirectory) {
  ScratchDir scratch;
  EXPECT_EQ(ErrorForSystemError(ENOENT, "GONE.1"), 53);
  EXPECT_EQ(ErrorForSystemError(ENOENT, "./GONE.1"), 53);
  // ENOENT does not tell which part is missing: this test creates no NODIR, so the answer is 76,
  // not 53.
  EXPECT_EQ(ErrorForSystemError(ENOENT, "NODIR/GONE.1"), 76);
  EXPECT_EQ(ErrorForSystemError(ENOENT, "/"), 53);
}

}  // namespace
}  // namespace kestrix
