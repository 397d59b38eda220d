/*
 * Joins the monotonic clock's whole seconds and nanoseconds into one double.
 */
#include <time.h>

#include "runtime/clock.h"

namespace kestrix {

double MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace kestrix
