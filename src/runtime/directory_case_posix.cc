#include <dirent.h>

#include <memory>

#include "runtime/directory_case.h"
#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

// The entry of directory `parent` ("" for the current one, else ending in
// "/") to use for `part`; empty when none is there.
std::string FindDirectory(const std::string& parent, std::string_view part) {
  std::string exact = parent + std::string(part);
  if (IsDirectory(exact)) return std::string(part);
  // Closed whichever way this returns, a copy that runs out of memory too.
  std::unique_ptr<DIR, int (*)(DIR*)> directory(
      opendir(parent.empty() ? "." : parent.c_str()), closedir);
  if (directory == nullptr) return {};
  std::string found;
  int matches = 0;
  while (dirent* entry = readdir(directory.get())) {
    std::string_view entry_name = entry->d_name;
    if (!EqualIgnoringCase(entry_name, part)) continue;
    if (!IsDirectory(parent + std::string(entry_name))) continue;
    found = entry_name;
    ++matches;
  }
  directory.reset();
  if (matches > 1) Raise(kPathNotFound, 0, exact);
  return found;
}

}  // namespace

std::string MatchDirectoryCase(std::string_view name) {
  std::size_t last_slash = name.rfind('/');
  if (last_slash == std::string_view::npos) return std::string(name);
  std::string out;
  std::size_t start = 0;
  if (name[0] == '/') {
    out = "/";
    start = 1;
  }
  // Once a directory is not found, nothing below it can be.
  bool searching = true;
  while (start <= last_slash) {
    std::size_t end = name.find('/', start);
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (searching && !part.empty() && part != "." && part != "..") {
      std::string found = FindDirectory(out, part);
      if (!found.empty()) {
        out += found;
        out += '/';
        continue;
      }
      searching = false;
    }
    out += part;
    out += '/';
  }
  out += name.substr(last_slash + 1);
  return out;
}

}  // namespace kestrix
