/*
 * Prints the source place and text of the failed condition to stderr, then aborts.
 */
#include "listing/room_check.h"

#include <cstdio>
#include <cstdlib>

namespace kestrix {

void RoomCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: record room check failed: %s\n", file, line,
               condition);
  std::abort();
}

}  // namespace kestrix
