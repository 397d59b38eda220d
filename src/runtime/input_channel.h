// A file open for reading, from its start, through a large buffer: the
// listing of a volume. Every failure is raised as a run-time error.
#ifndef KESTRIX_RUNTIME_INPUT_CHANNEL_H_
#define KESTRIX_RUNTIME_INPUT_CHANNEL_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace kestrix {

inline constexpr std::size_t kInputBufferSize = 64 * 1024;

// Told each time an input channel has read the next buffer full, so a
// long conversion can attend to other things between buffers.
class FillWatcher {
 public:
  virtual void AfterFill() = 0;

 protected:
  ~FillWatcher() = default;
};

class InputChannel {
 public:
  InputChannel() = default;
  ~InputChannel() { Abandon(); }
  InputChannel(const InputChannel&) = delete;
  InputChannel& operator=(const InputChannel&) = delete;

  // Opens an existing file; error 53 when it is missing.
  void Open(std::string_view name);
  // Reads from its start a file held open elsewhere, which stays open when
  // the channel closes; `path` names it in system form.
  void ReadHeld(FileHandle fd, std::string path);
  bool IsOpen() const { return fd_ != kNoFile; }

  // The bytes read but not yet taken, refilled when all were taken. Empty
  // only at the end of the file.
  std::string_view Buffered() {
    if (begin_ == end_) Fill();
    return {buffer_.get() + begin_, end_ - begin_};
  }
  void Take(std::size_t count) { begin_ += count; }
  // How many times the buffer has been filled, counting every file the
  // channel has read: a note on the buffered bytes holds while this stays
  // the same.
  std::size_t Fills() const { return fills_; }
  // Null for none; the watcher outlives the watching.
  void WatchFills(FillWatcher* watcher) { fill_watcher_ = watcher; }

  // Closes the file, unless it is held elsewhere; nothing when already
  // closed.
  void Close();
  // Closes, a failure to close passed over.
  void Abandon();

 private:
  void Fill();

  FileHandle fd_ = kNoFile;
  bool owned_ = true;  // closed with the channel
  std::string name_;   // in system form, for the error mapping
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t fills_ = 0;
  FillWatcher* fill_watcher_ = nullptr;
};

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_INPUT_CHANNEL_H_
