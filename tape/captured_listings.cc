#include "captured_listings.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/text.h"

namespace tape {
namespace {

namespace fs = std::filesystem;

// The entry's name as UTF-8 bytes, as a user would see it written.
std::string NameOf(const fs::path& path) {
  std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Whether the listing is the very file the listing goes to: a run of the
// catalogue program named as the listings, in their own directory, has
// its shell or itself empty the listing before it can be read.
bool IsTheOutput(const fs::path& listing, std::FILE* out) {
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION of_listing, of_out;
  HANDLE file =
      CreateFileW(listing.c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, &of_listing) != 0;
  CloseHandle(file);
  HANDLE output = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  return known && output != INVALID_HANDLE_VALUE &&
         GetFileInformationByHandle(output, &of_out) != 0 &&
         of_listing.dwVolumeSerialNumber == of_out.dwVolumeSerialNumber &&
         of_listing.nFileIndexHigh == of_out.nFileIndexHigh &&
         of_listing.nFileIndexLow == of_out.nFileIndexLow;
#else
  struct stat of_listing, of_out;
  return stat(listing.c_str(), &of_listing) == 0 &&
         fstat(fileno(out), &of_out) == 0 &&
         of_listing.st_dev == of_out.st_dev &&
         of_listing.st_ino == of_out.st_ino;
#endif
}

// The listing open for reading, or null with the reason in `why`. Only a
// regular file is a listing: a pipe or a device named as one would hold
// the run waiting for a writer, or never end. It is opened without
// waiting and checked through the open file, so that what is read is what
// was checked.
std::FILE* OpenListing(const fs::path& listing, std::string& why) {
#ifdef _WIN32
  std::FILE* in = _wfopen(listing.c_str(), L"rb");
  if (in == nullptr) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct _stat64 info;
  if (_fstat64(_fileno(in), &info) != 0 || (info.st_mode & _S_IFREG) == 0) {
    why = "it is not a regular file";
    std::fclose(in);
    return nullptr;
  }
  return in;
#else
  int fd = open(listing.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "it is not a regular file";
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  std::FILE* in = nullptr;
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    in = fdopen(fd, "rb");
  }
  if (in == nullptr) {
    why = std::strerror(errno);
    close(fd);
  }
  return in;
#endif
}

}  // namespace

int CapturedVolumeNumber(const std::string& name, std::string& stem) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string digits = name.substr(dot + 1);
  // Volume numbers are those a 16-bit volume counter reaches.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  int number = std::stoi(digits);
  if (number > 32767) return 0;
  stem = name.substr(0, dot);
  return number;
}

ListResult ListCapturedVolume(const std::string& directory, int volume,
                              std::FILE* out, std::string& error) {
  std::error_code failure;
  bool any_listing = false;
  std::string stem;  // in upper case: names differing in case are one stem
  std::string first_name;  // a listing of that stem, for the message
  fs::path listing;
  int last = 0;
  std::string names_of_volume;
  for (fs::directory_iterator it(directory, failure), end;
       !failure && it != end; it.increment(failure)) {
    std::string name = NameOf(it->path());
    std::string its_stem;
    int number = CapturedVolumeNumber(name, its_stem);
    if (number == 0) continue;
    its_stem = kestrix::Upper(its_stem);
    if (any_listing && its_stem != stem) {
      error = "no tape in the drive: " + directory +
              " holds the listings of two tapes, " + first_name + " and " +
              name;
      return ListResult::kNoTape;
    }
    if (!any_listing) first_name = name;
    any_listing = true;
    stem = its_stem;
    if (number > last) last = number;
    if (number == volume) {
      if (!listing.empty()) {
        error = "no tape in the drive: " + directory +
                " holds two listings of volume " + std::to_string(volume) +
                ", " + names_of_volume + " and " + name;
        return ListResult::kNoTape;
      }
      listing = it->path();
      names_of_volume = name;
    }
  }
  if (failure) {
    error = "cannot read the tape " + directory + ": " + failure.message();
    return ListResult::kNoTape;
  }
  if (!any_listing) {
    error = "no tape in the drive: " + directory +
            " holds no listing (a file named as T.1, T.2, ...)";
    return ListResult::kNoTape;
  }
  if (listing.empty()) {
    std::fputs(volume < last ? "Error 61: Volume is a continuation\r\n"
                             : "Error 45: Volume not found.\r\n",
               out);
    return ListResult::kListed;
  }
  if (IsTheOutput(listing, out)) {
    error = "the listing " + directory + "/" + names_of_volume +
            " is being written over by this listing: catalogue the listings "
            "from another directory or under another name";
    return ListResult::kNoTape;
  }
  std::string shown = directory + "/" + names_of_volume;
  std::string why;
  std::FILE* in = OpenListing(listing, why);
  if (in == nullptr) {
    error = "cannot read the listing " + shown + ": " + why;
    return ListResult::kNoTape;
  }
  char buffer[1 << 14];
  bool any = false;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    std::fwrite(buffer, 1, got, out);
    any = true;
  }
  ListResult result = ListResult::kListed;
  if (std::ferror(in)) {
    error = "cannot read the listing " + shown + ": " + std::strerror(errno);
    result = any ? ListResult::kDamaged : ListResult::kNoTape;
  }
  std::fclose(in);
  return result;
}

}  // namespace tape
