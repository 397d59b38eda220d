// A check of the room a record is built in. The record builders copy
// whole words and blocks into the output buffer, which only the room they
// counted keeps from running into the bytes of the next record: every
// piece checks that it fits before it writes. The checks are compiled in
// where random input runs (the fuzz targets and the sanitizer build, built
// with KESTRIX_CHECKS) and left out of the program as shipped, where they
// would cost a test per piece of every record.
#ifndef KESTRIX_LISTING_ROOM_CHECK_H_
#define KESTRIX_LISTING_ROOM_CHECK_H_

namespace kestrix {

// Says on standard error which check failed, and where, then aborts.
[[noreturn]] void RoomCheckFailed(const char* condition, const char* file,
                                  int line);

}  // namespace kestrix

#if defined(KESTRIX_CHECKS)
#define KESTRIX_ROOM_CHECK(condition) \
  ((condition) ? static_cast<void>(0) \
               : ::kestrix::RoomCheckFailed(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so that it keeps its names in use.
#define KESTRIX_ROOM_CHECK(condition) static_cast<void>(sizeof(condition))
#endif

#endif  // KESTRIX_LISTING_ROOM_CHECK_H_
