#include "listings_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "new_file.h"
#include "runtime/text.h"

namespace tape {
namespace {

namespace fs = std::filesystem;

// The first line of an index, and with it the form of what follows: one
// line for each run of volumes, its first and last volume and the stem of
// its listings' names, each after one space.
constexpr char kFirstLine[] = "Tape listings index 1\n";

// An index this long is not one this program wrote: a tape has at most
// 32,767 volumes.
constexpr std::uintmax_t kLongestIndex = 1 << 22;

// A modification time as the system counts it: nanoseconds since 1970 on
// POSIX systems, tenths of a microsecond since 1601 on Windows.
using Stamp = std::int64_t;

// The time an index has before it is made the directory's: one the
// directory's cannot have unless set to it by hand.
constexpr Stamp kNotYetStamped = 1;

// The index file open, when it is a plain file (not a link, a directory
// or a device), with its modification time.
class IndexFile {
 public:
  // `to_stamp`: opened so that its modification time can be set.
  IndexFile(const fs::path& path, bool to_stamp);
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  bool open() const { return open_; }
  Stamp modified() const { return modified_; }

  bool ReadAll(std::string& text) {
    if (!open_ || size_ > kLongestIndex) return false;
    text.resize(static_cast<std::size_t>(size_));
    return ReadExactly(text);
  }

  bool SetModified(Stamp stamp);

 private:
  // Fills `text` from the file: false when it holds fewer bytes.
  bool ReadExactly(std::string& text);

#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool open_ = false;
  std::uintmax_t size_ = 0;
  Stamp modified_ = 0;
};

#ifdef _WIN32
constexpr Stamp kPerMillisecond = 10'000;
// The clock a file system takes its times from may lag the one read here
// by a tick of the system's (about 16 ms).
constexpr Stamp kClockLag = 20 * kPerMillisecond;

Stamp StampOf(const FILETIME& time) {
  return static_cast<Stamp>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
      time.dwLowDateTime);
}

FILETIME TimeOf(Stamp stamp) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(stamp & 0xFFFFFFFF);
  time.dwHighDateTime =
      static_cast<DWORD>(static_cast<std::uint64_t>(stamp) >> 32);
  return time;
}

bool DirectoryStamp(const fs::path& directory, Stamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(directory.c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  stamp = StampOf(data.ftLastWriteTime);
  return true;
}

Stamp Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return StampOf(now);
}

void WaitAMillisecond() { Sleep(1); }

IndexFile::IndexFile(const fs::path& path, bool to_stamp) {
  handle_ = CreateFileW(
      path.c_str(), GENERIC_READ | (to_stamp ? FILE_WRITE_ATTRIBUTES : 0),
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle_ == INVALID_HANDLE_VALUE ||
      !GetFileInformationByHandle(handle_, &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
        FILE_ATTRIBUTE_DEVICE)) != 0 ||
      GetFileType(handle_) != FILE_TYPE_DISK) {
    return;
  }
  size_ = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) |
          info.nFileSizeLow;
  modified_ = StampOf(info.ftLastWriteTime);
  open_ = true;
}

IndexFile::~IndexFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool IndexFile::ReadExactly(std::string& text) {
  DWORD got = 0;
  return text.empty() ||
         (ReadFile(handle_, text.data(), static_cast<DWORD>(text.size()), &got,
                   nullptr) &&
          got == text.size());
}

bool IndexFile::SetModified(Stamp stamp) {
  FILETIME time = TimeOf(stamp);
  return open_ && SetFileTime(handle_, nullptr, nullptr, &time);
}

bool SetModified(std::FILE* file, Stamp stamp) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  FILETIME time = TimeOf(stamp);
  return handle != INVALID_HANDLE_VALUE &&
         SetFileTime(handle, nullptr, nullptr, &time);
}
#else
constexpr Stamp kPerMillisecond = 1'000'000;
#ifdef CLOCK_REALTIME_COARSE
// The clock the file systems take their times from.
constexpr clockid_t kFileClock = CLOCK_REALTIME_COARSE;
constexpr Stamp kClockLag = 0;
#else
constexpr clockid_t kFileClock = CLOCK_REALTIME;
constexpr Stamp kClockLag = 20 * kPerMillisecond;
#endif

Stamp StampOf(const struct timespec& time) {
  return static_cast<Stamp>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

struct timespec TimeOf(Stamp stamp) {
  struct timespec time;
  time.tv_sec = static_cast<time_t>(stamp / 1'000'000'000);
  time.tv_nsec = static_cast<long>(stamp % 1'000'000'000);
  if (time.tv_nsec < 0) {
    time.tv_nsec += 1'000'000'000;
    --time.tv_sec;
  }
  return time;
}

bool DirectoryStamp(const fs::path& directory, Stamp& stamp) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) return false;
  stamp = StampOf(info.st_mtim);
  return true;
}

Stamp Now() {
  struct timespec now;
  clock_gettime(kFileClock, &now);
  return StampOf(now);
}

void WaitAMillisecond() {
  struct timespec wait = {0, 1'000'000};
  nanosleep(&wait, nullptr);
}

bool SetModifiedOf(int fd, Stamp stamp) {
  struct timespec times[2] = {{0, UTIME_OMIT}, TimeOf(stamp)};
  return futimens(fd, times) == 0;
}

IndexFile::IndexFile(const fs::path& path, bool /*to_stamp*/) {
  // Opened without waiting, so that a pipe of the index's name holds
  // nothing up.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  size_ = static_cast<std::uintmax_t>(info.st_size);
  modified_ = StampOf(info.st_mtim);
  open_ = true;
}

IndexFile::~IndexFile() {
  if (fd_ >= 0) close(fd_);
}

bool IndexFile::ReadExactly(std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    ssize_t got = read(fd_, text.data() + at, text.size() - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += static_cast<std::size_t>(got);
  }
  char more;
  return read(fd_, &more, 1) == 0;
}

// Only the index's owner may set its time: another's is left as it is.
bool IndexFile::SetModified(Stamp stamp) {
  return open_ && SetModifiedOf(fd_, stamp);
}

bool SetModified(std::FILE* file, Stamp stamp) {
  return SetModifiedOf(fileno(file), stamp);
}
#endif

std::string TextOf(const std::vector<ListingRun>& runs) {
  std::string text = kFirstLine;
  for (const ListingRun& run : runs) {
    text += std::to_string(run.first) + ' ' + std::to_string(run.last) + ' ' +
            run.stem + '\n';
  }
  return text;
}

// The runs of an index's text; false when it is not one this program
// wrote: runs in the order of their volumes, apart, of one stem.
bool RunsOf(std::string_view text, std::vector<ListingRun>& runs) {
  runs.clear();
  if (!text.starts_with(kFirstLine)) return false;
  text.remove_prefix(sizeof kFirstLine - 1);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::size_t second = line.find(' ', space + 1);
    if (second == std::string_view::npos) return false;
    ListingRun run;
    run.first = ListingVolumeNumber(line.substr(0, space));
    run.last = ListingVolumeNumber(line.substr(space + 1, second - space - 1));
    run.stem = line.substr(second + 1);
    if (run.first == 0 || run.last < run.first ||
        run.stem.find('\r') != std::string::npos ||
        (!runs.empty() && (run.first <= runs.back().last ||
                           !SameStem(run.stem, runs.front().stem)))) {
      return false;
    }
    runs.push_back(std::move(run));
  }
  return !runs.empty();
}

// Whether the directory's clock has passed the time: a change made to the
// directory from now on gives it a later one. Waits for it a little.
bool ClockPassed(Stamp stamp) {
  for (int waited = 0; Now() <= stamp + kClockLag; ++waited) {
    if (waited == 100) return false;
    WaitAMillisecond();
  }
  return true;
}

}  // namespace

int ListingVolumeNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return 0;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= 32767 ? number : 0;
}

bool SameStem(std::string_view a, std::string_view b) {
  return a.size() == b.size() && kestrix::Upper(a) == kestrix::Upper(b);
}

bool ReadListingsIndex(const std::string& directory,
                       std::vector<ListingRun>& runs) {
  fs::path folder(std::u8string(directory.begin(), directory.end()));
  Stamp stamp;
  if (!DirectoryStamp(folder, stamp)) return false;
  IndexFile index(folder / kListingsIndexName, false);
  std::string text;
  return index.open() && index.modified() == stamp && index.ReadAll(text) &&
         RunsOf(text, runs);
}

void SaveListingsIndex(
    const std::string& directory, const std::vector<ListingRun>& runs,
    const std::function<bool(std::vector<ListingRun>&)>& read_names) {
  if (runs.empty()) return;
  for (const ListingRun& run : runs) {
    if (run.stem.find_first_of("\r\n") != std::string::npos) return;
  }
  fs::path folder(std::u8string(directory.begin(), directory.end()));
  fs::path path = folder / kListingsIndexName;
  // A file of the index's name that is not an index is the user's; one
  // that holds the runs already (the directory changed in other names)
  // only takes the directory's time again.
  const std::string text = TextOf(runs);
  std::error_code failure;
  bool holds_them = false;
  if (fs::symlink_status(path, failure).type() != fs::file_type::not_found) {
    IndexFile old(path, false);
    std::string old_text;
    std::vector<ListingRun> old_runs;
    if (!old.ReadAll(old_text) || !RunsOf(old_text, old_runs)) return;
    holds_them = old_text == text;
  }
  if (!holds_them) {
    NewFile index(path, ".new-");
    std::string why;
    if (!index.Make(why)) return;
    if (std::fwrite(text.data(), 1, text.size(), index.file()) != text.size() ||
        std::fflush(index.file()) != 0 ||
        !SetModified(index.file(), kNotYetStamped) || !index.Place(why)) {
      return;
    }
  }
  // The index takes the directory's time as the directory has it with the
  // index in place, once no change can have that time any more and the
  // names read since are still those it holds.
  Stamp stamp;
  std::vector<ListingRun> now;
  if (!DirectoryStamp(folder, stamp) || !ClockPassed(stamp) ||
      !read_names(now) || now != runs) {
    return;
  }
  IndexFile placed(path, true);
  std::string placed_text;
  Stamp still;
  if (placed.ReadAll(placed_text) && placed_text == text &&
      DirectoryStamp(folder, still) && still == stamp) {
    placed.SetModified(stamp);
  }
}

}  // namespace tape
