// Reads a compiled terminal description (the terminfo format) only as far
// as needed to tell whether the terminal can put the cursor anywhere.
#ifndef KESTRIX_SCREEN_TERMINFO_H_
#define KESTRIX_SCREEN_TERMINFO_H_

#include <string_view>

namespace kestrix {

enum class CursorAddressing { kYes, kNo, kUnknown };

// kUnknown for bytes that are not a compiled description.
CursorAddressing CursorAddressingOf(std::string_view compiled);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_TERMINFO_H_
