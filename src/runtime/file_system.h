// The system's calls on the run's files: open, read, write, close, delete,
// and whether a name is a directory. Each answers 0 or the program's error
// number for the failure, with the system's own code beside it for the
// words standard error shows. Names are in system form (SystemFileName).
#ifndef KESTRIX_RUNTIME_FILE_SYSTEM_H_
#define KESTRIX_RUNTIME_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/run_error.h"

namespace kestrix {

// A file the system has opened: a descriptor, or a handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

struct FileStatus {
  ErrorNumber number = kNoError;  // kNoError when the call succeeded
  int system_error = 0;           // the system's code for the failure
  // The lock of a locked output is held by another run.
  bool held_elsewhere = false;
  bool ok() const { return number == kNoError; }
};

enum class OpenFor {
  kInput,   // an existing file; a directory is error 75
  kOutput,  // created, or emptied when it exists
  // The same, but locked first, for as long as it stays open; when another
  // process holds the lock the file is left as it is (error 70).
  kLockedOutput,
};

// A link in the last place of the name is in the way (error 75), and so
// for output is anything else but a regular file (a directory, a FIFO, a
// device): found without waiting, and left untouched. Never takes a terminal as
// the controlling one, and the file stays closed to the programs the run
// starts. An open cut short by an interrupt throws Interrupted.
FileStatus OpenSystemFile(const std::string& path, OpenFor how,
                          FileHandle& file);
// Reads up to `size` bytes; `got` is 0 only at the end of the file.
FileStatus ReadSystemFile(FileHandle file, char* data, std::size_t size,
                          std::size_t& got);
// Writes all of `bytes`; a disk that takes none of them is full (error 61).
// `put` is how many were written, also when the call failed.
FileStatus WriteSystemFile(FileHandle file, std::string_view bytes,
                           std::size_t& put);
// Cuts the file back to its first `size` bytes.
FileStatus TruncateSystemFile(FileHandle file, std::uint64_t size);
FileStatus CloseSystemFile(FileHandle file);
bool IsDirectory(const std::string& path);
// Puts the next read or write at the file's start.
FileStatus RewindSystemFile(FileHandle file);

// What stands at a name, a link in its last place not followed.
enum class FileKind { kMissing, kRegular, kOther };
FileKind KindOfFile(const std::string& path);

// A new file, open for reading and writing and closed to the programs the
// run starts, to be written in place of nothing: where the system offers
// a file with no name until it is linked (Linux's O_TMPFILE), one in the
// directory of `path`, which a run killed meanwhile leaves nowhere;
// otherwise `spare`, made afresh over whatever a dead run left there.
// Whatever was at `spare` goes first in both cases.
struct BesideFile {
  FileHandle file = kNoFile;
  bool named = false;  // linked as the spare name
  std::string spare;
};
FileStatus CreateBesideFile(const std::string& path, const std::string& spare,
                            BesideFile& beside);
// Closes the file and gives it the name `path`: with `replace`, in place of
// the regular file there, in one rename; otherwise only where nothing
// stands, and where something has come meanwhile that is left as it is,
// and the file removed. The file is closed and no longer under the spare
// name however it ends.
FileStatus PlaceBesideFile(BesideFile& beside, const std::string& path,
                           bool replace);
// Closes the file and removes it.
void DiscardBesideFile(BesideFile& beside);

// True while the file open as `file` is the one linked at `path` and holds
// at least `size` bytes: false once another program has removed it, put
// something else in its place or cut it short.
bool StillLinkedAs(FileHandle file, const std::string& path,
                   std::uint64_t size);

// The name for the system's calls of a name already checked against the
// original platform's rules (backslash between directories, an optional
// drive letter); a drive that is not there is error 68. On POSIX it is in
// the encoding the arguments came in, as the run set it at start-up
// (InLocale, UseArgumentEncoding). Directories are
// found the system's way: where names have a case, ignoring it, and two
// that both match raise error 76 (MatchDirectoryCase).
FileStatus SystemFormOfName(std::string_view name, std::string& path);

// The system's own words for a failure's code.
std::string SystemErrorText(int system_error);

// Raises the failure as a run-time error naming `path`; nothing when the
// call succeeded.
void RaiseIfFailed(const FileStatus& status, std::string_view path);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_FILE_SYSTEM_H_
