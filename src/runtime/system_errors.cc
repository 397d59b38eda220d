/*
 * Turns an errno into the program's error number and throws it. RaiseSystemError passes the number
 * on together with the original errno and the name, so the report keeps the system's own cause.
 */
#include "runtime/system_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "runtime/run_error.h"

namespace kestrix {
namespace {

constexpr SystemErrorMapping kTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {EISDIR, kPathFileAccessError},
    {ELOOP, kPathFileAccessError},  // a link where a file must go
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
    {ENOSPC, kDiskFull},
    {EFBIG, kDiskFull},
    {EDQUOT, kDiskFull},
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied},
    {EWOULDBLOCK, kPermissionDenied},  // a lock another run holds
    {ENAMETOOLONG, kBadFileName},
    {ENOMEM, kOutOfMemory},
    {EIO, kDeviceIoError},
};

// A name without a slash lies in the current directory, which is taken to exist. For "a/b" the
// directory tested is "a"; for "/b" the slash is at 0 and one character is kept, giving "/" and
// not an empty name.
bool DirectoryOfExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;
  std::string directory(name.substr(0, slash == 0 ? 1 : slash));
  struct stat info;
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::span<const SystemErrorMapping> SystemErrorTable() { return kTable; }

int ErrorForSystemError(int system_error, std::string_view name) {
  // ENOENT covers both a missing file and a missing directory on the way to it; the stat tells
  // error 53 from error 76.
  if (system_error == ENOENT && !DirectoryOfExists(name)) return kPathNotFound;
  for (const SystemErrorMapping& row : kTable) {
    if (row.system_error == system_error) return row.number;
  }
  return kDeviceIoError;
}

void RaiseSystemError(int system_error, std::string_view name) {
  Raise(ErrorForSystemError(system_error, name), system_error, name);
}

}  // namespace kestrix
