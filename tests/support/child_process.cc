/*
 * Holds the helpers shared by the tests that run programs: the place of the build's programs and
 * the handling of line ends.
 */
#include "child_process.h"

#include <sstream>

namespace kestrix {

std::string BinDir() { return KESTRIX_BIN_DIR; }

std::string WithSystemLineEnds(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

std::vector<std::string> ScreenRows(const std::string& transcript) {
  std::vector<std::string> rows;
  std::istringstream in(transcript);
  for (std::string row; std::getline(in, row);) {
    // getline stops at the LF, so a CR before it is still in the row.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kestrix
