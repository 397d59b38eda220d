// Tape: a stand-in for the backup software's command-line program, reading
// the tape in the drive from the image file named by the TAPE variable.
//
//   Tape Search <pattern> [/p] [/s] /v=<n>   list volume n
//   Tape Backup <directory> [/t=<title>]     add a volume made from a tree
//
// Exit status: 0 done; 1 the listing cut short at a fault of the image, or
// a backup that failed (the image left as it was); 2 no tape (TAPE unset,
// no image to read, a directory without one tape's listings) or a command
// line not understood.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tape_backup.h"
#include "tape_listing.h"

namespace {

int Usage() {
  std::fputs(
      "usage: Tape Search <pattern> [/p] [/s] /v=<n>\n"
      "       Tape Backup <directory> [/t=<title>]\n"
      "The tape in the drive is the image file named by TAPE.\n",
      stderr);
  return 2;
}

bool SwitchIs(const std::string& argument, const char* name) {
  std::size_t n = std::strlen(name);
  if (argument.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(argument[i])) != name[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() < 2) return Usage();
  const char* image = std::getenv("TAPE");
  std::string command = arguments[0];
  for (char& c : command) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }

  if (command == "search") {
    tape::ListingRequest request;
    request.pattern = arguments[1];
    for (std::size_t i = 2; i < arguments.size(); ++i) {
      if (SwitchIs(arguments[i], "/s") && arguments[i].size() == 2) {
        request.subdirectories = true;
      } else if (SwitchIs(arguments[i], "/v=")) {
        request.volume = std::atoi(arguments[i].c_str() + 3);
      }
    }
    if (request.volume < 1) return Usage();
#ifdef _WIN32
    // The listing's lines, and the messages for the console, end in CR LF
    // already: nothing is to be added.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::string error;
    tape::ListResult result;
    if (image == nullptr || *image == '\0') {
      error = "no tape in the drive: TAPE names no image";
      result = tape::ListResult::kNoTape;
    } else {
      request.image = image;
      result = tape::ListVolume(request, stdout, error);
    }
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int why = errno;
    if (result == tape::ListResult::kListed && !written) {
      error = std::string("cannot write the listing: ") + std::strerror(why);
      result = tape::ListResult::kDamaged;
    }
    if (result != tape::ListResult::kListed) {
      // Each message on a row of its own, as the console shows it.
      std::fprintf(stderr, "\r\nTape: %s\r\n", error.c_str());
      return result == tape::ListResult::kNoTape ? 2 : 1;
    }
    return 0;
  }

  if (command == "backup") {
    if (image == nullptr || *image == '\0') {
      std::fputs("Tape: TAPE names no image to back up onto\n", stderr);
      return 2;
    }
    std::error_code failure;
    if (std::filesystem::is_directory(image, failure)) {
      std::fprintf(stderr,
                   "Tape: TAPE names the directory %s: a tape of captured "
                   "listings takes no backup\n",
                   image);
      return 2;
    }
    std::string title;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
      if (SwitchIs(arguments[i], "/t=")) title = arguments[i].substr(3);
    }
    std::string error;
    if (!tape::BackUp(arguments[1], title, image, error)) {
      std::fprintf(stderr, "Tape: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
