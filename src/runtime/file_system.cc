#include "runtime/file_system.h"

#include "runtime/run_error.h"

namespace kestrix {

void RaiseIfFailed(const FileStatus& status, std::string_view path) {
  if (!status.ok()) Raise(status.number, status.system_error, path);
}

}  // namespace kestrix
