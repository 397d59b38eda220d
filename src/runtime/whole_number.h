// Stores a value into a 16-bit or 32-bit whole number: rounded to the
// nearest, halfway to even, error 6 when it does not fit.
#ifndef KESTRIX_RUNTIME_WHOLE_NUMBER_H_
#define KESTRIX_RUNTIME_WHOLE_NUMBER_H_

#include <cstdint>

namespace kestrix {

std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_WHOLE_NUMBER_H_
