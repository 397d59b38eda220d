// How the failures of the POSIX file calls map to the program's error
// numbers.
#ifndef KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_
#define KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_

#include <string_view>

#include "runtime/run_error.h"

namespace kestrix {

// The error number for errno `system_error` from a call on file `name`
// (already in system form); an errno the program does not name is a
// device I/O error (57). A missing file is 53 when its directory is there
// and 76 when it is not.
ErrorNumber ErrorForSystemError(int system_error, std::string_view name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_FILE_SYSTEM_POSIX_H_
