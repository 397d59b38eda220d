#include "runtime/file_name.h"

#include "runtime/file_system.h"
#include "runtime/run_error.h"

namespace kestrix {
namespace {

constexpr std::string_view kForbidden = "\"+,;<=>[]|*?";

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string SystemFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPathLength) Raise(kBadFileName);
  bool drive = name.size() >= 2 && IsLetter(name[0]) && name[1] == ':';
  int dots_in_part = 0;
  std::size_t part_length = 0;
  bool part_is_dots_only = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32 || kForbidden.find(static_cast<char>(c)) != kForbidden.npos) {
      Raise(kBadFileName);
    }
    if (c == ':' && !(drive && i == 1)) Raise(kBadFileName);
    if (IsSeparator(static_cast<char>(c))) {
      dots_in_part = 0;
      part_length = 0;
      part_is_dots_only = true;
      continue;
    }
    ++part_length;
    if (c == '.') {
      ++dots_in_part;
    } else {
      part_is_dots_only = false;
    }
    // "." and ".." name the current and the parent directory.
    bool relative_part = part_is_dots_only && part_length <= 2;
    if (dots_in_part > 1 && !relative_part) Raise(kBadFileName);
  }
  std::string path;
  RaiseIfFailed(SystemFormOfName(name, path), "");
  return path;
}

}  // namespace kestrix
