// A file channel: one file open for input (read through a large
// buffer) or for output (written through a 512-byte buffer). Every failure
// is raised as a run-time error.
#ifndef KESTRIX_RUNTIME_FILE_CHANNEL_H_
#define KESTRIX_RUNTIME_FILE_CHANNEL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace kestrix {

inline constexpr std::size_t kOutputBufferSize = 512;
// Room a caller may fill in place after what is buffered for output.
inline constexpr std::size_t kOutputSpace = 4096;
inline constexpr std::size_t kInputBufferSize = 64 * 1024;

// Told each time an input channel has read the next buffer full, so a
// long conversion can attend to other things between buffers.
class FillWatcher {
 public:
  virtual void AfterFill() = 0;

 protected:
  ~FillWatcher() = default;
};

class FileChannel {
 public:
  FileChannel() = default;
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  // Opens an existing file; error 53 when it is missing.
  void OpenInput(std::string_view name);
  // Reads from its start a file held open elsewhere, which stays open when
  // the channel closes; `path` names it in system form.
  void ReadHeld(FileHandle fd, std::string path);
  enum class Lock { kNone, kExclusive };
  // Creates the file, or empties it when it exists. With kExclusive the
  // file is locked first, for as long as the channel stays open; when
  // another process holds the lock the file is left as it is and the
  // failure is error 70.
  void OpenOutput(std::string_view name, Lock lock = Lock::kNone);
  // Takes over an output file opened already, named `path` in system form:
  // the channel closes it.
  void Adopt(FileHandle fd, std::string path);
  bool IsOpen() const { return fd_ != kNoFile; }

  // Input: the bytes read but not yet taken, refilled when all were taken.
  // Empty only at the end of the file.
  std::string_view Buffered() {
    if (begin_ == end_) Fill();
    return {input_.get() + begin_, end_ - begin_};
  }
  void Take(std::size_t count) { begin_ += count; }
  // How many times the input buffer has been filled, counting every file
  // the channel has read: a note on the buffered bytes holds while this
  // stays the same.
  std::size_t Fills() const { return fills_; }
  // Null for none; the watcher outlives the watching.
  void WatchFills(FillWatcher* watcher) { fill_watcher_ = watcher; }

  // Output: appends to the buffer, written out each time it fills. A write
  // that fails (a full disk is error 61) cuts the file back to the end of
  // the last whole record written, so that no reader takes a torn record
  // for a real one, closes the channel, then raises the error. A record
  // ends with CR LF and holds no other carriage return.
  void Write(std::string_view text);
  // Output: kOutputSpace bytes to fill in place after what is buffered;
  // Commit keeps the first `count` of them, and writes out each full
  // 512-byte block then, as Write does.
  char* Space() { return output_buffer_.data() + used_; }
  void Commit(std::size_t count) {
    used_ += count;
    if (used_ >= kOutputBufferSize) WriteOutFullBlocks();
  }

  // Output: raises error 75 when the file is no longer the channel's own
  // (another program removed it, put something else under its name or cut
  // it below the records written out and kept), after closing the channel
  // without writing anything more into it. Nothing when closed.
  void CheckStillItsOwn();
  // Writes out what is buffered and closes; nothing when already closed.
  // An output file that is no longer its own is error 75, as above.
  void Close();
  // Closes without writing anything more: after a failure the buffered
  // bytes are not trusted to fit.
  void Abandon();

 private:
  void Fill();
  void WriteOut(const char* data, std::size_t size);
  // Notes where the last whole record ends once `size` more bytes from
  // `data` are in the file.
  void NoteWritten(const char* data, std::size_t size);
  // Writes out every full block buffered and moves the rest to the front.
  void WriteOutFullBlocks();

  FileHandle fd_ = kNoFile;
  bool owned_ = true;  // closed with the channel
  bool output_ = false;
  std::string name_;  // in system form, for the error mapping
  std::unique_ptr<char[]> input_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t fills_ = 0;
  FillWatcher* fill_watcher_ = nullptr;
  // Never holds a full block between calls; the space past the block is
  // for records built in place.
  std::array<char, kOutputBufferSize + kOutputSpace> output_buffer_{};
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;  // bytes in the file
  std::uint64_t whole_ = 0;    // where its last whole record ends
  bool written_ends_in_cr_ = false;
};

// The run's three files: the listing being read and the two it writes.
struct RunFiles {
  FileChannel listing;    // the current volume's, read where it was written
  FileChannel catalogue;  // <TapeName>.FIL
  FileChannel header;     // <TapeName>.HED
  // Closes every open file; the first failure is raised once all were
  // tried.
  void CloseAll();
};

// Deletes a file (the original's KILL); error 53 when it is missing.
void KillFile(std::string_view name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_FILE_CHANNEL_H_
