/*
 * Moves bytes between one file and a buffer, for input or for output, raising failures to open,
 * read or write as run-time errors. Input goes from Fill through Buffered to Take. Output gathers
 * through Write, or Space and Commit, and reaches the file in WriteOut, where NoteWritten tracks
 * the last whole record. Opening another file drops the old one through Abandon, so its buffered
 * output survives only if Close came first.
 */
#include "runtime/file_channel.h"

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

FileChannel::~FileChannel() { Abandon(); }

void FileChannel::OpenInput(std::string_view name) {
  std::string path = SystemFileName(name);
  // The buffer first: once the file is open nothing may fail before the
  // channel holds it.
  if (!input_) input_ = std::make_unique<char[]>(kInputBufferSize);
  FileHandle fd;
  RaiseIfFailed(OpenSystemFile(path, OpenFor::kInput, fd), path);
  // The old file is let go only now, so a failed open leaves the channel as it was.
  Abandon();
  fd_ = fd;
  owned_ = true;
  output_ = false;
  name_ = std::move(path);
  begin_ = end_ = 0;
}

void FileChannel::ReadHeld(FileHandle fd, std::string path) {
  if (!input_) input_ = std::make_unique<char[]>(kInputBufferSize);
  RaiseIfFailed(RewindSystemFile(fd), path);
  Abandon();
  fd_ = fd;
  owned_ = false;
  output_ = false;
  name_ = std::move(path);
  begin_ = end_ = 0;
}

void FileChannel::OpenOutput(std::string_view name, Lock lock) {
  std::string path = SystemFileName(name);
  FileHandle fd;
  RaiseIfFailed(
      OpenSystemFile(
          path, lock == Lock::kNone ? OpenFor::kOutput : OpenFor::kLockedOutput,
          fd),
      path);
  Adopt(fd, std::move(path));
}

void FileChannel::Adopt(FileHandle fd, std::string path) {
  Abandon();
  fd_ = fd;
  owned_ = true;
  output_ = true;
  name_ = std::move(path);
  used_ = 0;
  // Counting starts at 0, so the file taken over must be empty: after a failed write, WriteOut
  // would cut away whatever it held before.
  written_ = whole_ = 0;
  written_ends_in_cr_ = false;
}

void FileChannel::Fill() {
  if (fd_ == kNoFile || output_) return;
  std::size_t got;
  RaiseIfFailed(ReadSystemFile(fd_, input_.get(), kInputBufferSize, got),
                name_);
  begin_ = 0;
  end_ = got;
  // Counted at the end of the file too, when got is 0.
  ++fills_;
  if (fill_watcher_ != nullptr) fill_watcher_->AfterFill();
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

// With 1300 bytes buffered, the blocks at 0 and 512 go out and the remaining 276 bytes move to the
// front.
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
  std::size_t put = 0;
  FileStatus status = WriteSystemFile(fd_, std::string_view(data, size), put);
  // Noted before the status is looked at, since a failed write may still have put some bytes,
  // perhaps with a record's end among them.
  NoteWritten(data, put);
  if (!status.ok()) {
    // Nothing more can be done for the file when even this fails.
    if (whole_ < written_) TruncateSystemFile(fd_, whole_);
    std::string name = name_;
    Abandon();
    RaiseIfFailed(status, name);
  }
}

void FileChannel::NoteWritten(const char* data, std::size_t size) {
  // Looked for from the end: a block seldom ends far from a record's end.
  // Only a record's end holds a CR, so the last CR LF is one.
  for (std::size_t at = size; at > 0;) {
    const char* line_feed = FindLastLineFeed(data, at);
    if (!line_feed) break;
    at = static_cast<std::size_t>(line_feed - data);
    // A line feed opening the block pairs with a CR that ended the previous one. With written_ at
    // 512 and CR LF at offsets 99 and 100, whole_ becomes 613.
    if (at > 0 ? data[at - 1] == kCarriageReturn : written_ends_in_cr_) {
      whole_ = written_ + at + 1;
      break;
    }
  }
  if (size > 0) written_ends_in_cr_ = data[size - 1] == kCarriageReturn;
  written_ += size;
}

void FileChannel::CheckStillItsOwn() {
  if (fd_ == kNoFile || !output_ || StillLinkedAs(fd_, name_, written_)) {
    return;
  }
  std::string name = name_;
  Abandon();
  RunError error(kPathFileAccessError, CurrentGroup(), 0, std::move(name));
  error.words = "changed by another program during the run";
  throw error;
}

void FileChannel::Close() {
  if (fd_ == kNoFile) return;
  CheckStillItsOwn();
  if (output_ && used_ > 0) {
    std::size_t count = used_;
    used_ = 0;
    WriteOut(output_buffer_.data(), count);
  }
  FileHandle fd = fd_;
  // Forgotten before the system call, so that when closing fails the destructor does not close the
  // same handle again.
  fd_ = kNoFile;
  if (owned_) RaiseIfFailed(CloseSystemFile(fd), name_);
}

// Drops the status of the close and raises nothing, so the destructor and the failure paths can
// use it. A file held elsewhere stays open.
void FileChannel::Abandon() {
  if (fd_ != kNoFile && owned_) CloseSystemFile(fd_);
  fd_ = kNoFile;
  used_ = 0;
  begin_ = end_ = 0;
}

void RunFiles::CloseAll() {
  bool failed = false;
  RunError first{};
  for (FileChannel* channel : {&listing, &catalogue, &header}) {
    try {
      channel->Close();
    } catch (const RunError& error) {
      // Later failures are dropped, so the listing's error wins over the catalogue's, and that
      // over the header's.
      if (!failed) first = error;
      failed = true;
    }
  }
  if (failed) throw first;
}

void KillFile(std::string_view name) {
  std::string path = SystemFileName(name);
  RaiseIfFailed(RemoveSystemFile(path), path);
}

}  // namespace kestrix
