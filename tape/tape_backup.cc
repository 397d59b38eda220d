#include "tape_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

#include "new_file.h"
#include "runtime/text.h"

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
  for (char c : kestrix::Upper(text)) {
    if (c == ' ' || c == '.') continue;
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
  for (char c : kestrix::Upper(name)) {
    if (c != '.' && !IsAllowed(c)) return false;
    upper += c;
  }
  return true;
}

// Four hexadecimal digits from the long name's bytes (FNV-1a, folded to
// 16 bits): the same on every system and in every run.
std::string NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  hash = (hash >> 16) ^ (hash & 0xFFFFu);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits(4, '0');
  for (int i = 3; i >= 0; --i, hash >>= 4) digits[i] = kHex[hash & 0xFu];
  return digits;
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

// The listing's dates have two digits for the year, read as 1980 to 2079,
// as DOS can hold no earlier date: a time outside those years is written
// as the nearest one inside them, never as a date of another century.
Stamp StampOf(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  bool known = localtime_s(&local, &when) == 0;
#else
  bool known = localtime_r(&when, &local) != nullptr;
#endif
  if (!known || local.tm_year < 80) {
    if (!known && when > 0) return {"12-31-79", "11:59", "PM"};
    return {"01-01-80", "12:00", "AM"};
  }
  if (local.tm_year > 179) return {"12-31-79", "11:59", "PM"};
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

// A symbolic link is backed up as what it is, a small file holding the
// name it points to: following it could take in a whole other tree, or
// lead nowhere.
void LinkSizeAndStamp(const fs::path& path, std::uintmax_t& size,
                      Stamp& stamp) {
  size = 0;
  stamp = StampOf(std::time(nullptr));
#ifdef _WIN32
  // The name the link holds, in bytes as Linux counts them, and the time
  // of the link's own entry, which FindFirstFile gives without following.
  std::error_code failure;
  fs::path held = fs::read_symlink(path, failure);
  if (!failure) {
    std::u8string text = held.u8string();
    size = text.size();
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    // From 100 ns steps since 1601 to seconds since 1970.
    std::uint64_t steps =
        (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime)
         << 32) |
        found.ftLastWriteTime.dwLowDateTime;
    stamp = StampOf(static_cast<std::time_t>(steps / 10000000) - 11644473600LL);
  }
#else
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  size = static_cast<std::uintmax_t>(info.st_size);
  stamp = StampOf(info.st_mtime);
#endif
}

// The name as UTF-8, as the image holds names, on every system.
std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Up to `count` characters of UTF-8 text, never cutting one in two.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size(); ++at) {
    bool starts_character =
        (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && n++ == count) break;
  }
  return text.substr(0, at);
}

// The image, a link followed to the file it names: that file is the one
// replaced, the link stays.
fs::path ResolvedImage(const fs::path& image) {
  fs::path target = image;
  std::error_code failure;
  for (int links = 0; links < 40 && fs::is_symlink(target, failure); ++links) {
    fs::path next = fs::read_symlink(target, failure);
    if (failure) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// The file beside the image with its name and the ending added.
fs::path Beside(const fs::path& image, const char* ending) {
  fs::path name = image.filename();
  name += ending;
  return image.parent_path() / name;
}

// A file a backup makes beside the image could not be made: the image may
// well be writable, its directory is what must be.
std::string CannotMake(const fs::path& file, const std::string& why) {
  return "cannot make " + Utf8(file) + ": " + why +
         " (a backup writes in the tape image's directory)";
}

// One backup at a time onto an image: two at once would each copy the old
// image and the later rename would lose the other's volume. The lock is
// held on a file beside the image, <image>.lock, which stays there: the
// image itself is replaced by each backup, a lock on it would not hold.
// A second backup waits for the first to end.
class ImageLock {
 public:
  ImageLock() = default;
  ~ImageLock() {
#ifdef _WIN32
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

  // False with what failed in `error` when the lock file cannot be made or
  // locked.
  bool Take(const fs::path& lock_file, std::string& error) {
#ifdef _WIN32
    file_ = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      error = CannotMake(lock_file, SystemWords(GetLastError()));
      return false;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
      error =
          "cannot lock " + Utf8(lock_file) + ": " + SystemWords(GetLastError());
      return false;
    }
#else
    fd_ = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Another user's lock file locks as well read only.
    if (fd_ < 0 && errno == EACCES) {
      fd_ = open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) errno = EACCES;
    }
    if (fd_ < 0) {
      error = CannotMake(lock_file, std::strerror(errno));
      return false;
    }
    int locked;
    while ((locked = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      error = "cannot lock " + Utf8(lock_file) + ": " + std::strerror(errno);
      return false;
    }
#endif
    return true;
  }

 private:
#ifdef _WIN32
  static std::string SystemWords(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
  }
  HANDLE file_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

#ifndef _WIN32
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveNewImageAndEnd(int signal_number) {
  NewFile::RemoveOnSignal();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// For the length of a backup, a signal that would end it (an interrupt,
// a hang-up, termination) first removes the new image, so that no
// half-written file is left beside the image; the backup then ends by the
// signal as it would have. A signal ignored from the start stays ignored.
class NewImageOnSignal {
 public:
  NewImageOnSignal() {
    struct sigaction action {};
    action.sa_handler = RemoveNewImageAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kEndingSignals) {
      sigaddset(&action.sa_mask, signal_number);
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction& old = old_[i];
      installed_[i] = sigaction(kEndingSignals[i], nullptr, &old) == 0 &&
                      old.sa_handler != SIG_IGN &&
                      sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
  }
  ~NewImageOnSignal() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (installed_[i]) sigaction(kEndingSignals[i], &old_[i], nullptr);
    }
  }
  NewImageOnSignal(const NewImageOnSignal&) = delete;
  NewImageOnSignal& operator=(const NewImageOnSignal&) = delete;

 private:
  struct sigaction old_[std::size(kEndingSignals)];
  bool installed_[std::size(kEndingSignals)] = {};
};
#endif

constexpr char kNewImageEnding[] = ".new-";

// A new image written beside the old one: its bytes, then the new volume;
// renamed into place only when all of it is written, so that a backup that
// fails leaves the tape as it was.
class ImageUpdate {
 public:
  explicit ImageUpdate(const std::string& image)
      : image_(image),
        target_(ResolvedImage(image)),
        new_image_(target_, kNewImageEnding) {}

  std::FILE* file() const { return new_image_.file(); }

  // Makes the new image with the old one's bytes (none when there is no
  // image yet), ready for the volume.
  bool Start(std::string& error) {
    if (!lock_.Take(Beside(target_, ".lock"), error)) return false;
    // Holding the lock, no other backup is making a new image: any there
    // is a dead backup's, and would only pile up.
    NewFile::RemoveLeftovers(target_, kNewImageEnding);
    std::string why;
    if (!new_image_.Make(why)) {
      error = CannotMake(new_image_.name(), why);
      return false;
    }
    std::FILE* out = new_image_.file();
#ifdef _WIN32
    std::FILE* in = _wfopen(target_.c_str(), L"rb");
#else
    std::FILE* in = std::fopen(target_.c_str(), "rb");
#endif
    if (in == nullptr && errno != ENOENT) {
      error =
          "cannot read the tape image " + image_ + ": " + std::strerror(errno);
      return false;
    }
    if (in != nullptr) {
      char buffer[1 << 14];
      char last = '\n';
      for (std::size_t got;
           (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        std::fwrite(buffer, 1, got, out);
        last = buffer[got - 1];
      }
      bool read = !std::ferror(in);
      std::fclose(in);
      if (!read) {
        error = "cannot read the tape image " + image_;
        return false;
      }
      // The new volume starts on a line of its own.
      if (last != '\n') std::fputc('\n', out);
      new_image_.TakePermissionsOf(target_);
    }
    return true;
  }

  // Writes the new image out and puts it in the old one's place.
  bool Finish(std::string& error) {
    std::string why;
    if (!new_image_.Place(why, true)) {
      error = "cannot write the tape image " + image_ + ": " + why;
      return false;
    }
    return true;
  }

 private:
  ImageLock lock_;  // held until the new image is in place
#ifndef _WIN32
  NewImageOnSignal on_signal_;
#endif
  std::string image_;
  fs::path target_;
  NewFile new_image_;
};

bool BackUpDirectory(const fs::path& path, const std::string& tape_path,
                     std::FILE* out, std::string& error) {
  std::error_code failure;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(path, failure), end; !failure && it != end;
       it.increment(failure)) {
    entries.push_back(*it);
  }
  if (failure) {
    error = "cannot read " + Utf8(path) + ": " + failure.message();
    return false;
  }
  std::vector<std::string> names;
  for (const auto& entry : entries)
    names.push_back(Utf8(entry.path().filename()));
  // In the order of the names' bytes, the same on every system.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  std::vector<std::string> sorted_names;
  for (std::size_t i : order) sorted_names.push_back(names[i]);
  std::vector<std::string> short_names = ShortNames(sorted_names);

  Stamp stamp = StampOf(path);
  std::fprintf(out, "DIR %s %s %s %s\n", tape_path.c_str(), stamp.date.c_str(),
               stamp.time.c_str(), stamp.am_pm.c_str());
  std::vector<std::size_t> subdirectories;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const fs::directory_entry& entry = entries[order[k]];
    std::uintmax_t size = 0;
    Stamp file_stamp;
    if (entry.is_symlink(failure)) {
      LinkSizeAndStamp(entry.path(), size, file_stamp);
    } else if (entry.is_directory(failure)) {
      subdirectories.push_back(k);
      continue;
    } else if (entry.is_regular_file(failure)) {
      size = entry.file_size(failure);
      if (failure) size = 0;
      file_stamp = StampOf(entry.path());
    } else {
      continue;
    }
    std::fprintf(out, "FILE %s %ju %s %s %s\n", short_names[k].c_str(), size,
                 file_stamp.date.c_str(), file_stamp.time.c_str(),
                 file_stamp.am_pm.c_str());
  }
  for (std::size_t k : subdirectories) {
    std::string below = tape_path == "\\" ? "\\" + short_names[k]
                                          : tape_path + "\\" + short_names[k];
    if (!BackUpDirectory(entries[order[k]].path(), below, out, error)) {
      return false;
    }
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
    // The form depends on the long name alone, so that it stays the same
    // from one backup to the next whatever else the directory holds; only
    // names that meet in one form are told apart by the number.
    std::string form = base.substr(0, 2) + NameHash(name);
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string candidate = form.substr(0, 8 - tail.size()) + tail;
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
  ImageUpdate update(image);
  if (!update.Start(error)) return false;
  std::FILE* out = update.file();
  Stamp now = StampOf(std::time(nullptr));
  fs::path absolute = fs::absolute(directory);
  std::string info = Utf8(absolute.filename());
  if (info.empty()) info = Utf8(absolute.parent_path().filename());
  info = FirstCharacters(OneLine(info), 19);
  std::fprintf(out,
               "VOLUME\nINFO %s\nSERIAL %04X-%04X\nCREATED %s %s %s\n"
               "BY Tape Backup\nTITLE %s\n",
               info.c_str(),
               static_cast<unsigned>(std::time(nullptr) >> 16 & 0xFFFF),
               static_cast<unsigned>(std::time(nullptr) & 0xFFFF),
               now.date.c_str(), now.time.c_str(), now.am_pm.c_str(),
               title.empty() ? info.c_str() : OneLine(title).c_str());
  if (!BackUpDirectory(directory, "\\", out, error)) return false;
  return update.Finish(error);
}

}  // namespace tape
