/*
 * Turns a failed status into a thrown RunError carrying its number, system code, path and
 * held-elsewhere flag.
 */
#include "runtime/file_system.h"

#include "runtime/run_error.h"

namespace kestrix {

void RaiseIfFailed(const FileStatus& status, std::string_view path) {
  if (status.ok()) return;
  RunError error(status.number, CurrentGroup(), status.system_error,
                 std::string(path));
  error.held_elsewhere = status.held_elsewhere;
  throw error;
}

}  // namespace kestrix
