// A file written beside the file it is to replace and put in its place in
// one rename once it is complete, so that the old file stays whole until
// then: the tape image a backup adds to, the index of an image.
//
// Where the system offers a file with no name until it is linked (Linux's
// O_TMPFILE), the new file has none while it is written, and a process
// killed then leaves nothing behind. Otherwise, and for the moment of the
// rename, it is <target><ending><process id>; RemoveLeftovers removes
// those a dead process left.
#ifndef KESTRIX_TAPE_NEW_FILE_H_
#define KESTRIX_TAPE_NEW_FILE_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace tape {

class NewFile {
 public:
  NewFile(const std::filesystem::path& target, const std::string& ending);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the file, empty; false with the system's words in `why`.
  bool Make(std::string& why);
  std::FILE* file() const { return out_; }
  // The name it has or takes on its way into place, for messages.
  const std::filesystem::path& name() const { return name_; }

  // Gives the new file the permissions of `file` (the one it replaces).
  void TakePermissionsOf(const std::filesystem::path& file);

  // Writes the file out (to the disk itself when `durable`) and renames it
  // into the target's place; false with the system's words in `why`, the
  // new file then removed.
  bool Place(std::string& why, bool durable = false);

  // Removes what processes that died left as new files of the target:
  // only safe while no other process can be making one.
  static void RemoveLeftovers(const std::filesystem::path& target,
                              const std::string& ending);

  // For a signal handler: removes the new file if it has a name, with
  // only what a handler may call.
  static void RemoveOnSignal();

 private:
  std::filesystem::path target_;
  std::filesystem::path name_;
  std::FILE* out_ = nullptr;
  bool named_ = false;  // the file is at name_
};

}  // namespace tape

#endif  // KESTRIX_TAPE_NEW_FILE_H_
