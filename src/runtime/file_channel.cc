#include "runtime/file_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/file_name.h"
#include "runtime/interrupt.h"
#include "runtime/open_file_posix.h"
#include "runtime/run_error.h"
#include "runtime/system_errors.h"

namespace kestrix {

FileChannel::~FileChannel() { Abandon(); }

void FileChannel::OpenInput(std::string_view name) {
  std::string path = SystemFileName(name);
  int fd = OpenFile(path, O_RDONLY);
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    Raise(kPathFileAccessError, EISDIR, path);
  }
  Abandon();
  if (!input_) input_ = std::make_unique<char[]>(kInputBufferSize);
  fd_ = fd;
  output_ = false;
  name_ = std::move(path);
  begin_ = end_ = 0;
}

void FileChannel::OpenOutput(std::string_view name, Lock lock) {
  std::string path = SystemFileName(name);
  if (lock == Lock::kNone) {
    int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    Adopt(fd, std::move(path));
    return;
  }
  // Emptied only once the lock is held: a second run must not touch the
  // file of the run that holds it.
  int fd = OpenFile(path, O_WRONLY | O_CREAT);
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  // A file that is empty already is not truncated again: ext4 takes a
  // truncated file for one rewritten in place and at its close sets
  // everything written since going to the disk, tens of milliseconds for a
  // large catalogue, which a new file need not wait for.
  struct stat info;
  if (locked != 0 || fstat(fd, &info) != 0 ||
      (info.st_size > 0 && ftruncate(fd, 0) != 0)) {
    int failure = errno;
    close(fd);
    RaiseSystemError(failure, path);
  }
  Adopt(fd, std::move(path));
}

void FileChannel::Adopt(int fd, std::string path) {
  Abandon();
  fd_ = fd;
  output_ = true;
  name_ = std::move(path);
  used_ = 0;
}

void FileChannel::Fill() {
  if (fd_ < 0 || output_) return;
  ssize_t got;
  for (;;) {
    got = read(fd_, input_.get(), kInputBufferSize);
    if (got >= 0 || errno != EINTR) break;
    CheckInterrupt();
  }
  if (got < 0) RaiseSystemError(errno, name_);
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  ++fills_;
}

void FileChannel::Write(std::string_view text) {
  while (!text.empty()) {
    std::size_t room = kOutputBufferSize - used_;
    std::size_t count = std::min(room, text.size());
    std::memcpy(output_buffer_.data() + used_, text.data(), count);
    used_ += count;
    text.remove_prefix(count);
    if (used_ == kOutputBufferSize) {
      used_ = 0;
      WriteOut(output_buffer_.data(), kOutputBufferSize);
    }
  }
}

void FileChannel::WriteOutFullBlocks() {
  std::size_t written = 0;
  while (used_ - written >= kOutputBufferSize) {
    WriteOut(output_buffer_.data() + written, kOutputBufferSize);
    written += kOutputBufferSize;
  }
  used_ -= written;
  std::memmove(output_buffer_.data(), output_buffer_.data() + written, used_);
}

void FileChannel::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      int failure = put < 0 ? errno : ENOSPC;
      std::string name = name_;
      Abandon();
      RaiseSystemError(failure, name);
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void FileChannel::Close() {
  if (fd_ < 0) return;
  if (output_ && used_ > 0) {
    std::size_t count = used_;
    used_ = 0;
    WriteOut(output_buffer_.data(), count);
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) RaiseSystemError(errno, name_);
}

void FileChannel::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  used_ = 0;
  begin_ = end_ = 0;
}

void FileChannels::CloseAll() {
  bool failed = false;
  RunError first{};
  for (FileChannel& channel : channels_) {
    try {
      channel.Close();
    } catch (const RunError& error) {
      if (!failed) first = error;
      failed = true;
    }
  }
  if (failed) throw first;
}

void DeleteFile(std::string_view name) {
  std::string path = SystemFileName(name);
  if (unlink(path.c_str()) != 0) RaiseSystemError(errno, path);
}

}  // namespace kestrix
