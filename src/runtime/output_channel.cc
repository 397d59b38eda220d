#include "runtime/output_channel.h"

#include <algorithm>
#include <cstring>

#include "runtime/control_bytes.h"
#include "runtime/file_name.h"
#include "runtime/file_system.h"
#include "runtime/run_error.h"

namespace kestrix {
namespace {

// The last line feed of the bytes, or null. The C library's own search
// where it has one: it is looked for in every block written.
const char* FindLastLineFeed(const char* data, std::size_t size) {
#ifdef __GLIBC__
  return static_cast<const char*>(memrchr(data, kLineFeed, size));
#else
  for (std::size_t at = size; at > 0; --at) {
    if (data[at - 1] == kLineFeed) return data + at - 1;
  }
  return nullptr;
#endif
}

}  // namespace

void OutputChannel::Open(std::string_view name, Lock lock) {
  std::string path = SystemFileName(name);
  FileHandle fd;
  RaiseIfFailed(
      OpenSystemFile(
          path, lock == Lock::kNone ? OpenFor::kOutput : OpenFor::kLockedOutput,
          fd),
      path);
  Adopt(fd, std::move(path));
}

void OutputChannel::Adopt(FileHandle fd, std::string path) {
  Abandon();
  fd_ = fd;
  name_ = std::move(path);
  used_ = 0;
  written_ = whole_ = 0;
  written_ends_in_cr_ = false;
}

void OutputChannel::Write(std::string_view text) {
  while (!text.empty()) {
    std::size_t room = kOutputBufferSize - used_;
    std::size_t count = std::min(room, text.size());
    std::memcpy(buffer_.data() + used_, text.data(), count);
    used_ += count;
    text.remove_prefix(count);
    if (used_ == kOutputBufferSize) {
      used_ = 0;
      WriteOut(buffer_.data(), kOutputBufferSize);
    }
  }
}

void OutputChannel::WriteOutFullBlocks() {
  std::size_t written = 0;
  while (used_ - written >= kOutputBufferSize) {
    WriteOut(buffer_.data() + written, kOutputBufferSize);
    written += kOutputBufferSize;
  }
  used_ -= written;
  std::memmove(buffer_.data(), buffer_.data() + written, used_);
}

void OutputChannel::WriteOut(const char* data, std::size_t size) {
  std::size_t put = 0;
  FileStatus status = WriteSystemFile(fd_, std::string_view(data, size), put);
  NoteWritten(data, put);
  if (!status.ok()) {
    // Nothing more can be done for the file when even this fails.
    if (whole_ < written_) TruncateSystemFile(fd_, whole_);
    std::string name = name_;
    Abandon();
    RaiseIfFailed(status, name);
  }
}

void OutputChannel::NoteWritten(const char* data, std::size_t size) {
  // Looked for from the end: a block seldom ends far from a record's end.
  // Only a record's end holds a CR, so the last CR LF is one.
  for (std::size_t at = size; at > 0;) {
    const char* line_feed = FindLastLineFeed(data, at);
    if (!line_feed) break;
    at = static_cast<std::size_t>(line_feed - data);
    if (at > 0 ? data[at - 1] == kCarriageReturn : written_ends_in_cr_) {
      whole_ = written_ + at + 1;
      break;
    }
  }
  if (size > 0) written_ends_in_cr_ = data[size - 1] == kCarriageReturn;
  written_ += size;
}

void OutputChannel::CheckStillItsOwn() {
  if (fd_ == kNoFile || StillLinkedAs(fd_, name_, written_)) return;
  std::string name = name_;
  Abandon();
  RunError error(kPathFileAccessError, CurrentGroup(), 0, std::move(name));
  error.words = "changed by another program during the run";
  throw error;
}

void OutputChannel::Close() {
  if (fd_ == kNoFile) return;
  CheckStillItsOwn();
  if (used_ > 0) {
    std::size_t count = used_;
    used_ = 0;
    WriteOut(buffer_.data(), count);
  }
  FileHandle fd = fd_;
  fd_ = kNoFile;
  RaiseIfFailed(CloseSystemFile(fd), name_);
}

void OutputChannel::Abandon() {
  if (fd_ != kNoFile) CloseSystemFile(fd_);
  fd_ = kNoFile;
  used_ = 0;
}

}  // namespace kestrix
