// The glyphs of code page 437 in UTF-8, control codes included (1 is a
// smiling face, 10 an inverse circle), so no byte reaches a terminal raw.
#ifndef KESTRIX_SCREEN_CP437_H_
#define KESTRIX_SCREEN_CP437_H_

#include <string_view>

namespace kestrix {

std::string_view Cp437Glyph(unsigned char code);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_CP437_H_
