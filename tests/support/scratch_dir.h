// A fresh directory for one test, made the current directory while the
// test runs and removed after it.
#ifndef KESTRIX_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KESTRIX_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <map>
#include <string>

namespace kestrix {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Files of the directory (not below it) by name, with their bytes; a
  // directory, FIFO, socket or device as "<dir>", "<fifo>", "<socket>" or
  // "<device>".
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
  std::string previous_;
};

// Files of `directory` (not below it) as ScratchDir::Files() gives them.
std::map<std::string, std::string> FilesIn(const std::string& directory);

std::string ReadFile(const std::string& name);
void WriteFile(const std::string& name, const std::string& bytes);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_SCRATCH_DIR_H_
