// How the failures of the POSIX file calls map to the program's error
// numbers.
#ifndef KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_
#define KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_

#include <span>
#include <string_view>

namespace kestrix {

struct SystemErrorMapping {
  int system_error;  // an errno value
  int number;        // the program's error number
};

// Every errno the program names; any other is a device I/O error (57).
std::span<const SystemErrorMapping> SystemErrorTable();

// The error number for errno `system_error` from a call on file `name`
// (already in system form). A missing file is 53 when its directory is
// there and 76 when it is not.
int ErrorForSystemError(int system_error, std::string_view name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_
