/*
 * Divides the 64-bit count of milliseconds since system start into seconds.
 */
#include <windows.h>

#include "runtime/clock.h"

namespace kestrix {

double MonotonicSeconds() { return GetTickCount64() / 1000.0; }

}  // namespace kestrix
