#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kestrix {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // A name no other test has taken: the first directory made anew.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) {
      throw std::runtime_error("cannot make a scratch directory");
    }
    fs::path candidate =
        fs::temp_directory_path() /
        ("kestrix-test-" + std::to_string(random() % 1000000000));
    std::error_code failure;
    if (fs::create_directory(candidate, failure)) path_ = candidate.string();
  }
  previous_ = fs::current_path().string();
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  // Tests may leave read-only directories behind.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add,
                    ignored);
  }
  fs::remove_all(path_, ignored);
}

std::map<std::string, std::string> ScratchDir::Files() const {
  return FilesIn(path_);
}

std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    // What is neither a file nor a directory is named by its kind: a
    // FIFO would not even be opened without a writer.
    if (entry.is_directory()) {
      files[name] = "<dir>";
    } else if (entry.is_fifo()) {
      files[name] = "<fifo>";
    } else if (entry.is_socket()) {
      files[name] = "<socket>";
    } else if (entry.is_character_file() || entry.is_block_file()) {
      files[name] = "<device>";
    } else {
      files[name] = ReadFile(entry.path().string());
    }
  }
  return files;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace kestrix
