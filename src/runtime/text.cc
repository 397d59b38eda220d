/*
 * Cuts, searches and converts byte strings, and reads numbers from them. Left, Mid and TrimLeft
 * return views into the caller's bytes, valid only as long as those are; Upper and
 * WithoutControlCodes return copies. NumberFromText hands text starting with & to RadixNumber and
 * otherwise filters the characters itself before strtod sees them.
 */
#include "runtime/text.h"

#include <cmath>
#include <cstdlib>

#include "runtime/run_error.h"

namespace kestrix {
namespace {

// Has to come before the cast to size_t, which would turn -1 into a huge count.
void CheckCount(long n) {
  if (n < 0) Raise(kIllegalFunctionCall);
}

// Passed over inside a number as well as before it: "1 2" reads as 12.
bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// &H..., &O... or &<octal digits>: a whole number, 16-bit signed when it
// fits 16 bits unsigned, 32-bit signed when it fits 32 bits unsigned.
double RadixNumber(std::string_view t, std::size_t i) {
  int base = 8;
  if (i < t.size() && (t[i] == 'H' || t[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < t.size() && (t[i] == 'O' || t[i] == 'o')) {
    ++i;
  }
  std::uint64_t value = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsSkipped(c)) continue;
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (digit >= base) break;
    // The check below keeps value within 32 bits after each digit, so this 64-bit step cannot
    // wrap.
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) Raise(kOverflow);
  }
  // &HFFFF gives -1 and &H8000 gives -32768, while &H10000 is past 16 bits and gives 65536.
  if (value <= 0xFFFF) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string_view Left(std::string_view t, long n) {
  CheckCount(n);
  return t.substr(0, static_cast<std::size_t>(n));
}

std::string_view Mid(std::string_view t, long c, long n) {
  CheckCount(n);
  if (c < 1) Raise(kIllegalFunctionCall);
  std::size_t start = static_cast<std::size_t>(c - 1);
  // substr throws when the start is past the end, so that case is answered here. A count that
  // reaches too far is merely clipped: Mid("ABC", 3, 5) is "C".
  if (start >= t.size()) return {};
  return t.substr(start, static_cast<std::size_t>(n));
}

// An empty p is found at position 1, even in an empty t.
long Find(std::string_view t, std::string_view p) {
  std::size_t at = t.find(p);
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

std::string_view TrimLeft(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

std::string Upper(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string WithoutControlCodes(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    // Where char is signed, bytes from 128 up would be negative and count as below 32 without this
    // cast.
    unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return out;
}

double NumberFromText(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsSkipped(t[i])) ++i;
  if (i < t.size() && t[i] == '&') return RadixNumber(t, i + 1);

  // Gather the number without the skipped characters, then let strtod read
  // it in the C locale.
  std::string clean;
  bool mantissa_digits = false;
  bool point = false;
  bool exponent = false;
  bool exponent_sign_allowed = false;
  bool first = true;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsSkipped(c)) continue;
    if (first && (c == '+' || c == '-')) {
      clean += c;
    } else if (IsDigit(c)) {
      clean += c;
      if (!exponent) mantissa_digits = true;
      exponent_sign_allowed = false;
    } else if (c == '.' && !point && !exponent) {
      clean += c;
      point = true;
    } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && !exponent) {
      if (!mantissa_digits) break;
      // strtod knows no D exponent, so "1D3" is passed on as "1E3" and gives 1000.
      clean += 'E';
      exponent = true;
      exponent_sign_allowed = true;
    } else if ((c == '+' || c == '-') && exponent_sign_allowed) {
      clean += c;
      exponent_sign_allowed = false;
    } else {
      break;
    }
    // A sign is taken only as the first character kept or right after the exponent letter, so
    // "5-3" reads as 5.
    first = false;
  }
  if (!mantissa_digits) return 0;
  // An exponent letter without digits does no harm: for "1E" strtod stops after the 1.
  double value = std::strtod(clean.c_str(), nullptr);
  if (std::isinf(value)) Raise(kOverflow);
  return value;
}

}  // namespace kestrix
