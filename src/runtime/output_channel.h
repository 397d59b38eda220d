// A file open for writing, through a 512-byte buffer: a catalogue file.
// Every failure is raised as a run-time error.
#ifndef KESTRIX_RUNTIME_OUTPUT_CHANNEL_H_
#define KESTRIX_RUNTIME_OUTPUT_CHANNEL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace kestrix {

inline constexpr std::size_t kOutputBufferSize = 512;
// Room a caller may fill in place after what is buffered.
inline constexpr std::size_t kOutputSpace = 4096;

class OutputChannel {
 public:
  OutputChannel() = default;
  ~OutputChannel() { Abandon(); }
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  enum class Lock { kNone, kExclusive };
  // Creates the file, or empties it when it exists. With kExclusive the
  // file is locked first, for as long as the channel stays open; when
  // another process holds the lock the file is left as it is and the
  // failure is error 70.
  void Open(std::string_view name, Lock lock = Lock::kNone);
  // Takes over a file opened already, named `path` in system form: the
  // channel closes it.
  void Adopt(FileHandle fd, std::string path);
  bool IsOpen() const { return fd_ != kNoFile; }

  // Appends to the buffer, written out each time it fills. A write that
  // fails (a full disk is error 61) cuts the file back to the end of the
  // last whole record written, so that no reader takes a torn record for a
  // real one, closes the channel, then raises the error. A record ends
  // with CR LF and holds no other carriage return.
  void Write(std::string_view text);
  // kOutputSpace bytes to fill in place after what is buffered; Commit
  // keeps the first `count` of them, and writes out each full 512-byte
  // block then, as Write does.
  char* Space() { return buffer_.data() + used_; }
  void Commit(std::size_t count) {
    used_ += count;
    if (used_ >= kOutputBufferSize) WriteOutFullBlocks();
  }

  // Raises error 75 when the file is no longer the channel's own (another
  // program removed it, put something else under its name or cut it below
  // the records written out and kept), after closing the channel without
  // writing anything more into it. Nothing when closed.
  void CheckStillItsOwn();
  // Writes out what is buffered and closes; nothing when already closed.
  // A file that is no longer its own is error 75, as above.
  void Close();
  // Closes without writing anything more: after a failure the buffered
  // bytes are not trusted to fit.
  void Abandon();

 private:
  void WriteOut(const char* data, std::size_t size);
  // Notes where the last whole record ends once `size` more bytes from
  // `data` are in the file.
  void NoteWritten(const char* data, std::size_t size);
  // Writes out every full block buffered and moves the rest to the front.
  void WriteOutFullBlocks();

  FileHandle fd_ = kNoFile;
  std::string name_;  // in system form, for the error mapping
  // Never holds a full block between calls; the space past the block is
  // for records built in place.
  std::array<char, kOutputBufferSize + kOutputSpace> buffer_{};
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;  // bytes in the file
  std::uint64_t whole_ = 0;    // where its last whole record ends
  bool written_ends_in_cr_ = false;
};

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_OUTPUT_CHANNEL_H_
