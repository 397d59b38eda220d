/*
 * Supplies the texts shown outside a run's screen. AnswerWithoutRunning picks a fixed answer or
 * returns an empty view, which means a normal run; the other functions build single lines for
 * standard error, sized to stay within 79 columns.
 */
#include "frame/usage.h"

#include "frame/version.h"
#include "runtime/locale_text.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

// The first line repeats kSynopsis by hand, so a changed switch must be changed in both.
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
    "  /C    write CSV for today's tools: header rows, UTF-8, YYYY-MM-DD "
    "dates,\n"
    "        24-hour times, text fields in double quotes (/D has no effect)\n"
    "\n"
    "  --help     show this text (also -h, -H, -?, /?)\n"
    "  --version  show the version\n";

std::string_view VersionText() {
  // Static, so that the view returned still points at living text after the call.
  static const std::string text =
      "kestrix " + std::string(kKestrixVersion) +
      "\n"
      "Catalogues a Colorado Tape Backup tape into delimited files.\n";
  return text;
}

// The widest line for standard error: it goes on the row below the final
// screen, and one of 80 would wrap and scroll the screen up.
constexpr std::size_t kMaxLineColumns = 79;

}  // namespace

std::string_view AnswerWithoutRunning(
    const std::vector<std::string_view>& arguments) {
  // Only a lone argument is answered: "--help" beside a tape name goes on to a run.
  if (arguments.size() != 1) return {};
  for (std::string_view help : {"--help", "-h", "-H", "-?", "/?"}) {
    if (arguments[0] == help) return kHelp;
  }
  if (arguments[0] == "--version") return VersionText();
  return {};
}

std::string UsageLine() {
  // The lead takes 16 columns and kSynopsis 59, 75 in all; one more switch such as " [/X]" would
  // make 80 and wrap.
  return "kestrix: usage: " + std::string(kSynopsis) + "\n";
}

std::string TapeNameUsageLine() {
  return "kestrix: the first parameter must be the tape name (see kestrix "
         "--help)\n";
}

std::string NotSwitchesLine(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  joined = WithoutControlCodes(joined);
  std::string_view head = "kestrix: ";
  std::string_view tail = words.size() == 1 ? ": not a switch; ignored\n"
                                            : ": not switches; ignored\n";
  // Counted in characters of code page 437, each one column wide.
  std::size_t room = kMaxLineColumns - head.size() - (tail.size() - 1);
  // Either ending takes 23 columns and the head 9, so room is 47: longer text keeps 44 characters
  // and gets three dots. The cut comes before InLocale, while one byte is still one column.
  if (joined.size() > room) joined = joined.substr(0, room - 3) + "...";
  return std::string(head) + InLocale(joined) + std::string(tail);
}

}  // namespace kestrix
