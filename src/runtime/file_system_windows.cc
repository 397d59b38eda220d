// The run's files on Windows: opened through the wide API from the names'
// code page 437 meaning, in binary (no line-end translation), and never
// inherited by the programs the run starts.
#include <windows.h>

#include <string>

#include "runtime/file_system.h"
#include "runtime/run_error.h"

namespace kestrix {
namespace {

// Pairs one Windows error with the program's error number. Failure scans kTable from the top, so
// the order of rows would matter only if a system error stood in it twice.
struct SystemErrorMapping {
  DWORD system_error;
  ErrorNumber number;
};

constexpr SystemErrorMapping kTable[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kPathNotFound},
    {ERROR_DIRECTORY, kPathNotFound},
    {ERROR_ACCESS_DENIED, kPathFileAccessError},  // also a directory
    {ERROR_CANT_ACCESS_FILE, kPathFileAccessError},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
    {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
    {ERROR_OUTOFMEMORY, kOutOfMemory},
    {ERROR_INVALID_DRIVE, kDeviceUnavailable},
    {ERROR_BAD_UNIT, kDeviceUnavailable},
    {ERROR_BAD_NETPATH, kDeviceUnavailable},
    {ERROR_WRITE_PROTECT, kPermissionDenied},
    {ERROR_SHARING_VIOLATION, kPermissionDenied},  // a file held elsewhere
    {ERROR_LOCK_VIOLATION, kPermissionDenied},
    {ERROR_NOT_READY, kDiskNotReady},
    {ERROR_CRC, kDiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, kDiskMediaError},
    {ERROR_HANDLE_DISK_FULL, kDiskFull},
    {ERROR_DISK_FULL, kDiskFull},
    {ERROR_INVALID_NAME, kBadFileName},
    {ERROR_FILENAME_EXCED_RANGE, kBadFileName},
    {ERROR_ALREADY_EXISTS, kPathFileAccessError},
};

// Keeps the system error beside the mapped number, so an error without a row in kTable, which
// becomes kDeviceIoError, can still be told apart from others.
FileStatus Failure(DWORD system_error) {
  for (const SystemErrorMapping& row : kTable) {
    if (row.system_error == system_error) {
      return {row.number, static_cast<int>(system_error)};
    }
  }
  return {kDeviceIoError, static_cast<int>(system_error)};
}

// Call this before any other system call, cleanup included: a later call may replace the value
// GetLastError returns.
FileStatus LastFailure() { return Failure(GetLastError()); }

// The name's meaning in code page 437, as the original platform read it.
std::wstring Wide(std::string_view name) {
  // MultiByteToWideChar treats a length of zero as an error, so the empty name is answered here.
  if (name.empty()) return {};
  // With no output buffer the call only returns the number of wide characters needed. The explicit
  // length means no terminator is counted; the wstring supplies its own for c_str().
  int size = MultiByteToWideChar(437, 0, name.data(),
                                 static_cast<int>(name.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()),
                      out.data(), size);
  return out;
}

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

FileStatus OpenSystemFile(const std::string& path, OpenFor how,
                          FileHandle& file) {
  // Set first, so that each failing return below leaves the caller without a handle.
  file = kNoFile;
  std::wstring name = Wide(path);
  // A handle that is not inheritable is closed to the programs the run
  // starts; the listing is handed to the tape program on purpose.
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  DWORD access = how == OpenFor::kInput ? GENERIC_READ : GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // CREATE_ALWAYS empties an existing file as part of opening it, which is why kLockedOutput
  // replaces it below.
  DWORD disposition = how == OpenFor::kInput ? OPEN_EXISTING : CREATE_ALWAYS;
  if (how == OpenFor::kLockedOutput) {
    // Locked by sharing nothing but reading, and emptied only once
    // opened: a second run must not touch the file of the run that holds
    // it.
    share = FILE_SHARE_READ;
    disposition = OPEN_ALWAYS;
  }
  // A directory is refused as access denied (error 75).
  HANDLE handle = CreateFileW(name.c_str(), access, share, &security,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Fetched once because both the mapping and the held_elsewhere test need it.
    DWORD failure = GetLastError();
    FileStatus status = Failure(failure);
    // Another run's handle on the file shares nothing but reading.
    status.held_elsewhere =
        how == OpenFor::kLockedOutput &&
        (failure == ERROR_SHARING_VIOLATION || failure == ERROR_LOCK_VIOLATION);
    return status;
  }
  // A device or a pipe where an output must go is in the way, as a
  // directory is.
  if (how != OpenFor::kInput && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    // No system call failed here, so the system error is 0.
    return {kPathFileAccessError, 0};
  }
  // OPEN_ALWAYS keeps the old contents. A newly opened handle stands at offset 0, so setting the
  // end of file there cuts the file to nothing.
  if (how == OpenFor::kLockedOutput && !SetEndOfFile(handle)) {
    FileStatus status = LastFailure();
    CloseHandle(handle);
    return status;
  }
  file = reinterpret_cast<FileHandle>(handle);
  return {};
}

// Makes a single ReadFile call, so `got` may be less than `size`; success with `got` at 0 for a
// nonzero `size` means the end of the file.
FileStatus ReadSystemFile(FileHandle file, char* data, std::size_t size,
                          std::size_t& got) {
  got = 0;
  DWORD count = 0;
  // ReadFile takes a 32-bit count. Without the cap a size of exactly 4 GiB would be cast to 0 and
  // look like the end of the file; with it, 1 GiB is asked for.
  DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(AsHandle(file), data, want, &count, nullptr)) {
    // The writing end of a pipe was closed: reported as an ordinary end of file, with `got` still
    // 0.
    if (GetLastError() == ERROR_BROKEN_PIPE) return {};
    return LastFailure();
  }
  got = count;
  return {};
}

// Repeats WriteFile until all bytes are taken. On failure `put` still tells how many went out
// before it.
FileStatus WriteSystemFile(FileHandle file, std::string_view bytes,
                           std::size_t& put) {
  put = 0;
  while (!bytes.empty()) {
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000
                                           : static_cast<DWORD>(bytes.size());
    DWORD count = 0;
    if (!WriteFile(AsHandle(file), bytes.data(), want, &count, nullptr)) {
      FileStatus status = LastFailure();
      put += count;
      return status;
    }
    // A write that succeeds without taking a byte would keep this loop going forever, so it counts
    // as a full disk.
    if (count == 0) return Failure(ERROR_DISK_FULL);
    bytes.remove_prefix(count);
    put += count;
  }
  return {};
}

// SetEndOfFile cuts at the file pointer, so the pointer is moved first. It stays at `size`, where
// the next write through this handle begins.
FileStatus TruncateSystemFile(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(AsHandle(file), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(AsHandle(file))) {
    return LastFailure();
  }
  return {};
}

FileStatus CloseSystemFile(FileHandle file) {
  if (!CloseHandle(AsHandle(file))) return LastFailure();
  return {};
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
  // before that bit is tested.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileStatus RewindSystemFile(FileHandle file) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(AsHandle(file), start, nullptr, FILE_BEGIN)) {
    return LastFailure();
  }
  return {};
}

FileKind KindOfFile(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD failure = GetLastError();
    // Only these two errors show that nothing has the name. Another failure, such as access
    // denied, gives kOther, so the name is not mistaken for a free one.
    return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND
               ? FileKind::kMissing
               : FileKind::kOther;
  }
  // The attributes are those of a symbolic link itself, not of its target, so a link to a regular
  // file is kOther.
  bool other =
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                     FILE_ATTRIBUTE_DEVICE)) != 0;
  return other ? FileKind::kOther : FileKind::kRegular;
}

FileStatus CreateBesideFile(const std::string&, const std::string& spare,
                            BesideFile& beside) {
  beside = BesideFile{kNoFile, true, spare};
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  // Made afresh over whatever a dead run left under the spare name.
  HANDLE handle =
      CreateFileW(Wide(spare).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure();
  beside.file = reinterpret_cast<FileHandle>(handle);
  return {};
}

// Closes the new file, then renames it from its spare name to `path`. The handle is given up
// whether or not the move succeeds.
FileStatus PlaceBesideFile(BesideFile& beside, const std::string& path,
                           bool replace) {
  if (beside.file != kNoFile) CloseHandle(AsHandle(beside.file));
  beside.file = kNoFile;
  FileStatus status;
  // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays as it is.
  if (!MoveFileExW(Wide(beside.spare).c_str(), Wide(path).c_str(),
                   replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    // Taken before DiscardBesideFile, whose own calls may replace the last error.
    status = LastFailure();
  }
  // After a successful move the spare name is gone and the deletion finds nothing; after a failed
  // one this removes the leftover file.
  DiscardBesideFile(beside);
  return status;
}

// Clears both fields as it goes, so a repeated call does nothing. Failures to close or delete are
// passed over.
void DiscardBesideFile(BesideFile& beside) {
  if (beside.file != kNoFile) CloseHandle(AsHandle(beside.file));
  beside.file = kNoFile;
  if (beside.named) DeleteFileW(Wide(beside.spare).c_str());
  beside.named = false;
}

// Tells whether `path` still leads to the very file held open, and that file has at least `size`
// bytes. A failed query counts as no.
bool StillLinkedAs(FileHandle file, const std::string& path,
                   std::uint64_t size) {
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(AsHandle(file), &held) ||
      held.nNumberOfLinks == 0) {
    return false;
  }
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  std::uint64_t held_size =
      (static_cast<std::uint64_t>(held.nFileSizeHigh) << 32) |
      held.nFileSizeLow;
  if (held_size < size) return false;
  // Access 0 asks for information only. Backup semantics let a directory be opened too, and the
  // reparse flag opens a link itself, so a symbolic link to the held file does not match.
  HANDLE named = CreateFileW(
      Wide(path).c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION there;
  // Volume serial number and file index together identify a file, so a different spelling of the
  // path or another hard link still matches.
  bool same = GetFileInformationByHandle(named, &there) &&
              there.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
              there.nFileIndexHigh == held.nFileIndexHigh &&
              there.nFileIndexLow == held.nFileIndexLow;
  CloseHandle(named);
  return same;
}

FileStatus SystemFormOfName(std::string_view name, std::string& path) {
  // For "B:LIST.TXT" the root asked about is "B:\". A name without a drive skips the check, and
  // `path` is left alone when the drive does not exist.
  if (name.size() >= 2 && name[1] == ':') {
    std::wstring root = Wide(name.substr(0, 2)) + L"\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
      return {kDeviceUnavailable, 0};
    }
  }
  // The system takes the backslash, and finds names ignoring case itself.
  path = std::string(name);
  return {};
}

std::string SystemErrorText(int system_error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in `text`, hence the cast
  // of its address. LocalFree must release that buffer, and accepts the null left by a failure.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(system_error), 0,
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                                   nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(),
                        size, nullptr, nullptr);
  }
  LocalFree(text);
  // The system's sentence ends in a full stop and a line end.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' ||
                          out.back() == '.' || out.back() == ' ')) {
    out.pop_back();
  }
  // Reached when the system has no message or trimming left nothing; 70000 would then read "system
  // error 70000".
  if (out.empty()) out = "system error " + std::to_string(system_error);
  return out;
}

}  // namespace kestrix
