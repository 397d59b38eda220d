#include "runtime/file_name.h"

#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::string_view kForbidden = "\"+,;<=>[]|*?";

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The names the original platform keeps for its devices, whatever their
// extension and directory: CON.FIL is the console there, not a file.
bool IsDeviceName(std::string_view base) {
  std::string upper = Upper(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == device) return true;
  }
  return upper.size() == 4 &&
         (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// A file needs a name before its extension: ".FIL" alone would be a hidden
// file that every tape name ending in a directory shares.
bool IsFileNameBad(std::string_view name, bool drive) {
  std::size_t start = drive ? 2 : 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    if (IsSeparator(name[i])) start = i + 1;
  }
  std::string_view part = name.substr(start);
  std::string_view base = part.substr(0, part.find('.'));
  return base.empty() || IsDeviceName(base);
}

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
  if (IsFileNameBad(name, drive)) Raise(kBadFileName);
  std::string path;
  RaiseIfFailed(SystemFormOfName(name, path), "");
  return path;
}

}  // namespace kestrix
