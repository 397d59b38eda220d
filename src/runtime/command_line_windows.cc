#include <windows.h>

#include "runtime/command_line.h"

namespace kestrix {

std::optional<std::string> RawCommandTail() {
  const wchar_t* line = GetCommandLineW();
  // The program's name ends at the first space or tab outside quotes, the
  // way the C runtime takes it; quotes in it do not nest.
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  std::wstring tail(line);
  if (tail.empty()) return std::string();
  // A character code page 437 lacks is "?", which no file name takes, as
  // on POSIX: never a look-alike (Ł as L) that would name the catalogue
  // after another tape.
  constexpr DWORD kNoLookAlikes = WC_NO_BEST_FIT_CHARS;
  int size = WideCharToMultiByte(437, kNoLookAlikes, tail.data(),
                                 static_cast<int>(tail.size()), nullptr, 0, "?",
                                 nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(437, kNoLookAlikes, tail.data(),
                      static_cast<int>(tail.size()), out.data(), size, "?",
                      nullptr);
  return out;
}

}  // namespace kestrix
