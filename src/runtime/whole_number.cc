/*
 * Rounds a double to a whole number and checks the range before the cast, since casting a double
 * that does not fit is undefined.
 */
#include "runtime/whole_number.h"

#include <cmath>

#include "runtime/run_error.h"

namespace kestrix {
namespace {

double RoundHalfEven(double value) {
  double down = std::floor(value);
  double rest = value - down;
  if (rest > 0.5) return down + 1;
  if (rest < 0.5) return down;
  // 2.5 has the even floor 2 and stays there; -2.5 has the odd floor -3 and goes to -2.
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

double RoundInto(double value, double low, double high) {
  // NaN compares false with both bounds and would pass the range check below.
  if (std::isnan(value)) Raise(kOverflow);
  double rounded = RoundHalfEven(value);
  // Tested after rounding: for 16 bits 32767.4 fits as 32767, but 32767.5 becomes 32768 and
  // overflows.
  if (rounded < low || rounded > high) Raise(kOverflow);
  return rounded;
}

}  // namespace

std::int16_t ToInt16(double value) {
  return static_cast<std::int16_t>(RoundInto(value, -32768.0, 32767.0));
}

std::int32_t ToInt32(double value) {
  return static_cast<std::int32_t>(
      RoundInto(value, -2147483648.0, 2147483647.0));
}

}  // namespace kestrix
