/*
 * Moves a file through one reusable buffer, replacing its contents on each Fill, and closes only
 * the files the channel opened itself.
 */
#include "runtime/input_channel.h"

#include "runtime/file_name.h"
#include "runtime/file_system.h"

namespace kestrix {

void InputChannel::Open(std::string_view name) {
  std::string path = SystemFileName(name);
  // The buffer first: once the file is open nothing may fail before the
  // channel holds it.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kInputBufferSize);
  FileHandle fd;
  RaiseIfFailed(OpenSystemFile(path, OpenFor::kInput, fd), path);
  // The previous file is let go only after the new one has opened, so a failed Open leaves the
  // channel as it was.
  Abandon();
  fd_ = fd;
  owned_ = true;
  name_ = std::move(path);
}

void InputChannel::ReadHeld(FileHandle fd, std::string path) {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kInputBufferSize);
  RaiseIfFailed(RewindSystemFile(fd), path);
  Abandon();
  fd_ = fd;
  owned_ = false;
  name_ = std::move(path);
}

void InputChannel::Fill() {
  if (fd_ == kNoFile) return;
  std::size_t got;
  RaiseIfFailed(ReadSystemFile(fd_, buffer_.get(), kInputBufferSize, got),
                name_);
  begin_ = 0;
  end_ = got;
  ++fills_;
  if (fill_watcher_ != nullptr) fill_watcher_->AfterFill();
}

void InputChannel::Close() {
  if (fd_ == kNoFile) return;
  FileHandle fd = fd_;
  // Cleared before the close can raise, so the destructor's Abandon does not close the same handle
  // again.
  fd_ = kNoFile;
  if (owned_) RaiseIfFailed(CloseSystemFile(fd), name_);
}

void InputChannel::Abandon() {
  if (fd_ != kNoFile && owned_) CloseSystemFile(fd_);
  fd_ = kNoFile;
  begin_ = end_ = 0;
}

}  // namespace kestrix
