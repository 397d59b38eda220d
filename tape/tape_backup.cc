#include "tape_backup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace tape {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";

bool IsAllowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kAllowed.find(c) != kAllowed.npos;
}

std::string Clean(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '.') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += IsAllowed(c) ? c : '_';
  }
  return out;
}

// Whether the name is already a valid 8.3 name once upper-cased.
bool Fits(const std::string& name, std::string& upper) {
  upper.clear();
  std::size_t dot = name.find('.');
  if (dot != name.rfind('.') || dot == 0) return false;
  std::size_t base = dot == std::string::npos ? name.size() : dot;
  std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (base > 8 || extension > 3 ||
      (dot != std::string::npos && extension == 0)) {
    return false;
  }
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != '.' && !IsAllowed(c)) return false;
    upper += c;
  }
  return true;
}

// The image is read line by line: a line end in a name or title must not
// start a line of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '_';
  }
  return text;
}

struct Stamp {
  std::string date, time, am_pm;
};

Stamp StampOf(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char date[16], time[8];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  std::strftime(time, sizeof time, "%I:%M", &local);
  return {date, time, local.tm_hour < 12 ? "AM" : "PM"};
}

Stamp StampOf(const fs::path& path) {
#ifdef _WIN32
  struct _stat64 info;
  if (_wstat64(path.c_str(), &info) != 0) return StampOf(std::time(nullptr));
#else
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return StampOf(std::time(nullptr));
#endif
  return StampOf(info.st_mtime);
}

bool BackUpDirectory(const fs::path& path, const std::string& tape_path,
                     std::FILE* out, std::string& error) {
  std::error_code failure;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(path, failure), end; !failure && it != end;
       it.increment(failure)) {
    entries.push_back(*it);
  }
  if (failure) {
    error = "cannot read " + path.string() + ": " + failure.message();
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path() < b.path(); });
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.path().filename().string());
  std::vector<std::string> short_names = ShortNames(names);

  Stamp stamp = StampOf(path);
  std::fprintf(out, "DIR %s %s %s %s\n", tape_path.c_str(), stamp.date.c_str(),
               stamp.time.c_str(), stamp.am_pm.c_str());
  std::vector<std::size_t> subdirectories;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Linked directories are not followed: a link may lead back up.
    if (entries[i].is_directory(failure) && !entries[i].is_symlink(failure)) {
      subdirectories.push_back(i);
      continue;
    }
    if (!entries[i].is_regular_file(failure)) continue;
    std::uintmax_t size = entries[i].file_size(failure);
    if (failure) size = 0;
    Stamp file_stamp = StampOf(entries[i].path());
    std::fprintf(out, "FILE %s %ju %s %s %s\n", short_names[i].c_str(), size,
                 file_stamp.date.c_str(), file_stamp.time.c_str(),
                 file_stamp.am_pm.c_str());
  }
  for (std::size_t i : subdirectories) {
    std::string below = tape_path == "\\" ? "\\" + short_names[i]
                                          : tape_path + "\\" + short_names[i];
    if (!BackUpDirectory(entries[i].path(), below, out, error)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ShortNames(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  std::vector<std::string> out(names.size());
  std::vector<std::size_t> long_names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string upper;
    if (Fits(names[i], upper) && taken.insert(upper).second) {
      out[i] = upper;
    } else {
      long_names.push_back(i);
    }
  }
  for (std::size_t i : long_names) {
    const std::string& name = names[i];
    std::size_t dot = name.rfind('.');
    std::string base = Clean(name.substr(0, dot == 0 ? name.size() : dot));
    std::string extension =
        dot == std::string::npos || dot == 0 ? "" : Clean(name.substr(dot + 1));
    extension = extension.substr(0, 3);
    if (base.empty()) base = "_";
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string candidate = base.substr(0, 8 - tail.size()) + tail;
      if (!extension.empty()) candidate += "." + extension;
      if (taken.insert(candidate).second) {
        out[i] = candidate;
        break;
      }
    }
  }
  return out;
}

bool BackUp(const std::string& directory, const std::string& title,
            const std::string& image, std::string& error) {
  std::error_code failure;
  if (!fs::is_directory(directory, failure)) {
    error = directory + " is not a directory";
    return false;
  }
  std::FILE* out = std::fopen(image.c_str(), "ab");
  if (out == nullptr) {
    error = "cannot write the tape image " + image;
    return false;
  }
  Stamp now = StampOf(std::time(nullptr));
  fs::path absolute = fs::absolute(directory);
  std::string info = absolute.filename().string();
  if (info.empty()) info = absolute.parent_path().filename().string();
  info = OneLine(info);
  std::fprintf(out,
               "VOLUME\nINFO %s\nSERIAL %04X-%04X\nCREATED %s %s %s\n"
               "BY Tape Backup\nTITLE %s\n",
               info.substr(0, 19).c_str(),
               static_cast<unsigned>(std::time(nullptr) >> 16 & 0xFFFF),
               static_cast<unsigned>(std::time(nullptr) & 0xFFFF),
               now.date.c_str(), now.time.c_str(), now.am_pm.c_str(),
               title.empty() ? info.c_str() : OneLine(title).c_str());
  bool ok = BackUpDirectory(directory, "\\", out, error);
  if (std::fclose(out) != 0 && ok) {
    error = "cannot write the tape image " + image;
    ok = false;
  }
  return ok;
}

}  // namespace tape
