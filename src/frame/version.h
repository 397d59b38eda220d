// The program's version, as --version prints it: the one the build was
// made for, the same as the packages' and the manual pages'.
#ifndef KESTRIX_FRAME_VERSION_H_
#define KESTRIX_FRAME_VERSION_H_

namespace kestrix {

// "1.1.0": numbers and dots only.
extern const char kKestrixVersion[];

}  // namespace kestrix

#endif  // KESTRIX_FRAME_VERSION_H_
