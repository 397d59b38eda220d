#include "runtime/file_system_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runtime/directory_case.h"
#include "runtime/file_system.h"
#include "runtime/interrupt.h"
#include "runtime/locale_text.h"
#include "runtime/run_error.h"

namespace kestrix {
namespace {

struct SystemErrorMapping {
  int system_error;  // an errno value
  ErrorNumber number;
};

constexpr SystemErrorMapping kTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {EISDIR, kPathFileAccessError},
    {ELOOP, kPathFileAccessError},  // a link where a file must go
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
    {EEXIST, kPathFileAccessError},  // something came where a file must go
    {ENOSPC, kDiskFull},
    {EFBIG, kDiskFull},
    {EDQUOT, kDiskFull},
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied},
    {EWOULDBLOCK, kPermissionDenied},  // a lock or a lease held elsewhere
    {ENAMETOOLONG, kBadFileName},
    {ENOMEM, kOutOfMemory},
    {EIO, kDeviceIoError},
};

bool DirectoryOfExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;
  std::string directory(name.substr(0, slash == 0 ? 1 : slash));
  return IsDirectory(directory);
}

FileStatus Failure(int system_error, std::string_view path) {
  return {ErrorForSystemError(system_error, path), system_error};
}

int Open(const std::string& path, int flags) {
  for (;;) {
    int fd =
        open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    CheckInterrupt();
  }
}

// Anything but a regular file where a run's file must go (a FIFO, a
// device, a socket) is in the way, as a directory is: error 75, and the
// thing itself is left as it was.
FileStatus InTheWay(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return Failure(EISDIR, "");
  return {kPathFileAccessError, 0};
}

}  // namespace

ErrorNumber ErrorForSystemError(int system_error, std::string_view name) {
  if (system_error == ENOENT && !DirectoryOfExists(name)) return kPathNotFound;
  for (const SystemErrorMapping& row : kTable) {
    if (row.system_error == system_error) return row.number;
  }
  return kDeviceIoError;
}

FileStatus OpenSystemFile(const std::string& path, OpenFor how,
                          FileHandle& file) {
  file = kNoFile;
  if (how == OpenFor::kInput) {
    // What the tape program left is read as it is, a pipe it feeds
    // included.
    int fd = Open(path, O_RDONLY);
    if (fd < 0) return Failure(errno, path);
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      close(fd);
      return Failure(EISDIR, path);
    }
    file = fd;
    return {};
  }
  // Opened without blocking and without emptying it, so that a FIFO or a
  // device in the way can neither hang the run nor be written to; a
  // regular file is then emptied, and blocks again as files do.
  int fd = Open(path, O_WRONLY | O_CREAT | O_NONBLOCK);
  if (fd < 0) {
    // A FIFO nobody reads, or a device with nothing behind it.
    if (errno == ENXIO) return {kPathFileAccessError, 0};
    return Failure(errno, path);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int failure = errno;
    close(fd);
    return Failure(failure, path);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return InTheWay(info);
  }
  if (how == OpenFor::kLockedOutput) {
    // Emptied only once the lock is held: a second run must not touch
    // the file of the run that holds it.
    int locked;
    do {
      locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      int failure = errno;
      close(fd);
      FileStatus status = Failure(failure, path);
      status.held_elsewhere = failure == EWOULDBLOCK;
      return status;
    }
  }
  // A file that is empty already is not truncated again: ext4 takes a
  // truncated file for one rewritten in place and at its close sets
  // everything written since going to the disk, tens of milliseconds for a
  // large catalogue, which a new file need not wait for.
  int status = fcntl(fd, F_GETFL);
  if ((info.st_size > 0 && ftruncate(fd, 0) != 0) || status == -1 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    int failure = errno;
    close(fd);
    return Failure(failure, path);
  }
  file = fd;
  return {};
}

FileStatus ReadSystemFile(FileHandle file, char* data, std::size_t size,
                          std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t count = read(static_cast<int>(file), data, size);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      return {};
    }
    if (errno != EINTR) return Failure(errno, "");
    CheckInterrupt();
  }
}

FileStatus WriteSystemFile(FileHandle file, std::string_view bytes,
                           std::size_t& put) {
  put = 0;
  while (!bytes.empty()) {
    ssize_t count = write(static_cast<int>(file), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return Failure(count < 0 ? errno : ENOSPC, "");
    bytes.remove_prefix(static_cast<std::size_t>(count));
    put += static_cast<std::size_t>(count);
  }
  return {};
}

FileStatus TruncateSystemFile(FileHandle file, std::uint64_t size) {
  for (;;) {
    if (ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0) {
      return {};
    }
    if (errno != EINTR) return Failure(errno, "");
  }
}

FileStatus CloseSystemFile(FileHandle file) {
  if (close(static_cast<int>(file)) != 0 && errno != EINTR) {
    return Failure(errno, "");
  }
  return {};
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileStatus RewindSystemFile(FileHandle file) {
  if (lseek(static_cast<int>(file), 0, SEEK_SET) < 0) return Failure(errno, "");
  return {};
}

FileKind KindOfFile(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? FileKind::kMissing : FileKind::kOther;
  }
  return S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The name by which a file with none can be linked.
std::string LinkableName(FileHandle file) {
  return "/proc/self/fd/" + std::to_string(file);
}

}  // namespace

FileStatus CreateBesideFile(const std::string& path, const std::string& spare,
                            BesideFile& beside) {
  beside = BesideFile{kNoFile, false, spare};
#ifdef O_TMPFILE
  // Such a file is linked through its name under /proc, which a system
  // without /proc mounted lacks.
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  if (linkable) {
    int fd;
    do {
      fd =
          open(DirectoryOf(path).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      beside.file = fd;
      return {};
    }
    // Not offered by this system or this file system: a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Failure(errno, path);
    }
  }
#endif
  // What a dead run left under the spare name is of no use to anyone.
  unlink(spare.c_str());
  int named = Open(spare, O_RDWR | O_CREAT | O_EXCL);
  if (named < 0) return Failure(errno, spare);
  beside.file = named;
  beside.named = true;
  return {};
}

FileStatus PlaceBesideFile(BesideFile& beside, const std::string& path,
                           bool replace) {
  FileStatus status;
  int failure = 0;
  if (!beside.named) {
    // linkat refuses a name that is taken, so what has come to `path`
    // meanwhile stays; a replacement is linked under the spare name first
    // and renamed into place.
    const std::string& target = replace ? beside.spare : path;
    if (replace) unlink(beside.spare.c_str());
    if (linkat(AT_FDCWD, LinkableName(beside.file).c_str(), AT_FDCWD,
               target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      failure = errno;
    } else if (replace && rename(beside.spare.c_str(), path.c_str()) != 0) {
      failure = errno;
      unlink(beside.spare.c_str());
    }
  } else if (replace) {
    if (rename(beside.spare.c_str(), path.c_str()) != 0) failure = errno;
  } else {
    if (link(beside.spare.c_str(), path.c_str()) != 0) failure = errno;
  }
  if (failure != 0) status = Failure(failure, path);
  DiscardBesideFile(beside);
  return status;
}

void DiscardBesideFile(BesideFile& beside) {
  if (beside.file != kNoFile) close(static_cast<int>(beside.file));
  beside.file = kNoFile;
  // After a rename the spare name is free already.
  if (beside.named) unlink(beside.spare.c_str());
  beside.named = false;
}

bool StillLinkedAs(FileHandle file, const std::string& path,
                   std::uint64_t size) {
  struct stat held, named;
  return fstat(static_cast<int>(file), &held) == 0 && held.st_nlink > 0 &&
         static_cast<std::uint64_t>(held.st_size) >= size &&
         lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

FileStatus SystemFormOfName(std::string_view name, std::string& path) {
  // There are no drives here.
  if (name.size() >= 2 && name[1] == ':') return {kDeviceUnavailable, 0};
  // The name as the user typed it, in the encoding the arguments came in
  // (UseArgumentEncoding at start-up).
  std::string out = InLocale(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  path = MatchDirectoryCase(out);
  return {};
}

std::string SystemErrorText(int system_error) {
  return std::strerror(system_error);
}

}  // namespace kestrix
