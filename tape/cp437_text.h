// Text of the tape image, which is UTF-8, as the tape program lists it: in
// code page 437, one byte a character, as the DOS backup software wrote
// its listings.
#ifndef KESTRIX_TAPE_CP437_TEXT_H_
#define KESTRIX_TAPE_CP437_TEXT_H_

#include <string>
#include <string_view>

namespace tape {

// The text in code page 437: ASCII as it is, every other character as its
// code from 128 to 255, or "_" where the code page lacks it. Text that is
// not valid UTF-8 is returned byte for byte.
std::string Cp437FromUtf8(std::string_view text);

}  // namespace tape

#endif  // KESTRIX_TAPE_CP437_TEXT_H_
