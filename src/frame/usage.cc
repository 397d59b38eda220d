#include "frame/usage.h"

namespace kestrix {
namespace {

constexpr std::string_view kHelp =
    "Usage: kestrix TapeName [/D<quote>] [/M] [/S] [/K] [/V[-]<n>] [/C]\n"
    "Catalogues each volume of the tape in the drive into TapeName.FIL (one\n"
    "record per file) and TapeName.HED (one record per volume).\n"
    "\n"
    "  /D'   enclose every text field in the quote character given\n"
    "  /M    merge the volume fields into every file record; no .HED file\n"
    "  /S    split each file name into name and extension fields\n"
    "  /K    keep the listing files TapeName.<n> of the volumes read\n"
    "  /V3   catalogue volume 3 only; /V-3 from volume 3 to the end\n"
    "  /C    write CSV for today's tools: header rows, UTF-8, YYYY-MM-DD dates,\n"
    "        24-hour times, text fields in double quotes (/D has no effect)\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

constexpr std::string_view kVersion =
    "kestrix " KESTRIX_VERSION "\n"
    "Catalogues a Colorado Tape Backup tape into delimited files.\n";

}  // namespace

std::string_view AnswerWithoutRunning(
    const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 1) return {};
  if (arguments[0] == "--help") return kHelp;
  if (arguments[0] == "--version") return kVersion;
  return {};
}

std::string UsageLine() { return "usage: " + std::string(kSynopsis) + "\n"; }

std::string TapeNameUsageLine() {
  return "kestrix: the first parameter must be the tape name; usage: " +
         std::string(kSynopsis) + "\n";
}

}  // namespace kestrix
