#include "captured_listings.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwchar>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "listings_index.h"
#include "regular_file.h"

namespace tape {
namespace {

namespace fs = std::filesystem;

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

// The volume number of a listing's name and its stem, without a copy of
// either: a directory is read for every volume, so this is done as often
// as the tape has volumes times the names the directory holds.
int VolumeNumberOf(std::string_view name, std::string_view& stem) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  int number = ListingVolumeNumber(name.substr(dot + 1));
  if (number == 0) return 0;
  stem = name.substr(0, dot);
  return number;
}

// Calls `take` with each name in the directory that could be a listing's
// (one ending in a dot and digits), as UTF-8; false with the reason in
// `why` when the directory cannot be read. Only the names are read: no
// listing is opened or looked at.
template <typename Take>
bool EachListingName(const std::string& directory, Take take,
                     std::string& why) {
#ifdef _WIN32
  fs::path pattern =
      fs::path(std::u8string(directory.begin(), directory.end()));
  pattern /= L"*";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;
    why = std::system_category().message(static_cast<int>(code));
    return false;
  }
  std::string name;
  bool going = true;
  do {
    const wchar_t* wide = found.cFileName;
    const wchar_t* dot = std::wcsrchr(wide, L'.');
    if (dot == nullptr || dot[1] < L'1' || dot[1] > L'9') continue;
    int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) continue;
    name.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), size, nullptr,
                        nullptr);
    name.resize(static_cast<std::size_t>(size - 1));
    going = take(std::string_view(name));
  } while (going && FindNextFileW(search, &found));
  DWORD code = going ? GetLastError() : ERROR_NO_MORE_FILES;
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    why = std::system_category().message(static_cast<int>(code));
    return false;
  }
  return true;
#else
  DIR* entries = opendir(directory.c_str());
  if (entries == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  errno = 0;
  for (struct dirent* entry; (entry = readdir(entries)) != nullptr; errno = 0) {
    if (!take(std::string_view(entry->d_name))) break;
  }
  int error = errno;
  closedir(entries);
  if (error != 0) {
    why = std::strerror(error);
    return false;
  }
  return true;
#endif
}

// The file of a listing in the directory, as the user names it: with the
// system's separator.
std::string Shown(const std::string& directory, std::string_view name) {
  std::string shown = directory;
#ifdef _WIN32
  if (!shown.ends_with('\\') && !shown.ends_with('/')) shown += '\\';
#else
  if (!shown.ends_with('/')) shown += '/';
#endif
  shown += name;
  return shown;
}

// Two names in their order, "A and B".
std::string Both(std::string a, std::string b) {
  if (b < a) std::swap(a, b);
  return a + " and " + b;
}

// Whether the listing holds no carriage return: it was carried over as
// text, its CR LF line ends turned into LF alone.
bool CarriedAsText(std::FILE* in) {
  char buffer[1 << 14];
  bool any_return = false;
  for (std::size_t got;
       !any_return && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    any_return = std::memchr(buffer, '\r', got) != nullptr;
  }
  return !any_return;
}

// What the names in a directory of listings say of it and of one volume.
struct Names {
  std::string first_name;  // of the first listing found
  std::string other_stem_name;
  std::string of_volume;  // the volume's listing
  std::string second_of_volume;
  int last = 0;
  // Each listing's volume and stem, as far as the names were read.
  std::vector<std::pair<int, std::string>> listings;
};

// Reads the names of the directory until they show it is no tape (two
// stems, two listings of the volume); false with the reason in `why` when
// it cannot be read.
bool ReadNames(const std::string& directory, int volume, Names& names,
               std::string& why) {
  std::string stem;  // of the first listing found
  return EachListingName(
      directory,
      [&](std::string_view name) {
        std::string_view its_stem;
        int number = VolumeNumberOf(name, its_stem);
        if (number == 0) return true;
        if (names.listings.empty()) {
          stem = its_stem;
          names.first_name = name;
        } else if (!SameStem(its_stem, stem)) {
          names.other_stem_name = name;
          return false;
        }
        names.listings.emplace_back(number, its_stem);
        if (number > names.last) names.last = number;
        if (number == volume) {
          if (!names.of_volume.empty()) {
            names.second_of_volume = name;
            return false;
          }
          names.of_volume = name;
        }
        return true;
      },
      why);
}

// The runs of volumes of the listings, for the index: false when two are
// of one volume.
bool RunsOfListings(std::vector<std::pair<int, std::string>>& listings,
                    std::vector<ListingRun>& runs) {
  std::sort(listings.begin(), listings.end());
  runs.clear();
  for (const auto& [number, stem] : listings) {
    if (!runs.empty() && number == runs.back().last) return false;
    if (!runs.empty() && number == runs.back().last + 1 &&
        stem == runs.back().stem) {
      runs.back().last = number;
    } else {
      runs.push_back({number, number, stem});
    }
  }
  return true;
}

// The volume's listing, found through the directory's index when
// `use_index` and the index describes the directory as it is, and
// otherwise from the directory's names, which are then indexed.
ListResult ListVolumeOf(const std::string& directory, int volume,
                        std::FILE* out, std::string& error, bool use_index) {
  std::string name_of_volume;
  int last = 0;
  std::vector<ListingRun> runs;
  bool indexed = use_index && ReadListingsIndex(directory, runs);
  if (indexed) {
    for (const ListingRun& run : runs) {
      if (volume >= run.first && volume <= run.last) {
        name_of_volume = run.stem + '.' + std::to_string(volume);
      }
    }
    last = runs.back().last;
  } else {
    Names names;
    std::string why;
    if (!ReadNames(directory, volume, names, why)) {
      error = "cannot read the tape " + directory + ": " + why;
      return ListResult::kNoTape;
    }
    if (!names.other_stem_name.empty()) {
      error = "no tape in the drive: " + directory +
              " holds the listings of two tapes, " +
              Both(names.first_name, names.other_stem_name);
      return ListResult::kNoTape;
    }
    if (!names.second_of_volume.empty()) {
      error = "no tape in the drive: " + directory +
              " holds two listings of volume " + std::to_string(volume) + ", " +
              Both(names.of_volume, names.second_of_volume);
      return ListResult::kNoTape;
    }
    if (names.listings.empty()) {
      error = "no tape in the drive: " + directory +
              " holds no listing (a file named as T.1, T.2, ...)";
      return ListResult::kNoTape;
    }
    name_of_volume = names.of_volume;
    last = names.last;
    if (RunsOfListings(names.listings, runs)) {
      SaveListingsIndex(directory, runs, [&](std::vector<ListingRun>& again) {
        Names now;
        std::string not_read;
        return ReadNames(directory, 0, now, not_read) &&
               now.other_stem_name.empty() &&
               RunsOfListings(now.listings, again);
      });
    }
  }
  if (name_of_volume.empty()) {
    std::fputs(volume < last ? "Error 61: Volume is a continuation\r\n"
                             : "Error 45: Volume not found.\r\n",
               out);
    return ListResult::kListed;
  }
  fs::path listing =
      fs::path(std::u8string(directory.begin(), directory.end())) /
      fs::path(std::u8string(name_of_volume.begin(), name_of_volume.end()));
  std::string shown = Shown(directory, name_of_volume);
  if (IsTheOutput(listing, out)) {
    error = "the listing " + shown +
            " is the file this listing is written into, emptied before it "
            "could be read: list it into a new file (kestrix catalogues "
            "listings in their own directory under any name)";
    return ListResult::kNoTape;
  }
  std::string why;
  std::FILE* in = OpenRegularFile(listing.c_str(), why);
  // A listing the index names and the directory no longer holds as one:
  // the names tell.
  if (in == nullptr && indexed) {
    return ListVolumeOf(directory, volume, out, error, false);
  }
  if (in == nullptr) {
    error = "cannot read the listing " + shown + ": " + why;
    return ListResult::kNoTape;
  }
  // A listing carried over as text lost its carriage returns: each line
  // feed is one of its line ends again.
  bool as_text = CarriedAsText(in);
  if (!std::ferror(in)) std::rewind(in);
  char buffer[1 << 14];
  bool any = false;
  for (std::size_t got; !std::ferror(in) &&
                        (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    if (!as_text) {
      std::fwrite(buffer, 1, got, out);
    } else {
      const char* at = buffer;
      const char* end = buffer + got;
      for (const char* feed;
           (feed = static_cast<const char*>(std::memchr(
                at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
           at = feed + 1) {
        std::fwrite(at, 1, static_cast<std::size_t>(feed - at), out);
        std::fputs("\r\n", out);
      }
      std::fwrite(at, 1, static_cast<std::size_t>(end - at), out);
    }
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

}  // namespace

int CapturedVolumeNumber(const std::string& name, std::string& stem) {
  std::string_view its_stem;
  int number = VolumeNumberOf(name, its_stem);
  if (number != 0) stem = its_stem;
  return number;
}

ListResult ListCapturedVolume(const std::string& directory, int volume,
                              std::FILE* out, std::string& error) {
  return ListVolumeOf(directory, volume, out, error, true);
}

}  // namespace tape
