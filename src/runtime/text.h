// Text operations on byte strings (code page 437). Positions count from 1;
// a negative count is error 5.
#ifndef KESTRIX_RUNTIME_TEXT_H_
#define KESTRIX_RUNTIME_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrix {

inline constexpr std::size_t kMaxTextLength = 32767;

std::string_view Left(std::string_view t, long n);
std::string_view Mid(std::string_view t, long c, long n);
// First position of p in t, 0 when absent.
long Find(std::string_view t, std::string_view p);
std::string_view TrimLeft(std::string_view t);
inline std::string_view TrimRight(std::string_view t) {
  std::size_t n = t.size();
  while (n > 0 && t[n - 1] == ' ') --n;
  return t.substr(0, n);
}
inline std::string_view Trim(std::string_view t) {
  return TrimLeft(TrimRight(t));
}
// a to z become A to Z; nothing else changes.
std::string Upper(std::string_view t);
// Every control code (below 32, and 127) as "?": for words of the user's
// that go on a line below the final screen, where a tab or an escape would
// move the cursor or change the terminal's state.
std::string WithoutControlCodes(std::string_view t);
// The number written at the start of t; 0 when there is none; error 6 when
// it is too large for a double.
double NumberFromText(std::string_view t);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_TEXT_H_
