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
  int size =
      WideCharToMultiByte(437, 0, tail.data(), static_cast<int>(tail.size()),
                          nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(437, 0, tail.data(), static_cast<int>(tail.size()),
                      out.data(), size, "?", nullptr);
  return out;
}

}  // namespace kestrix
