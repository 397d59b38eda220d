// The glyphs of code page 437 in UTF-8, control codes included (1 is a
// smiling face, 10 an inverse circle): what the screen shows for each byte,
// so no byte reaches a terminal raw, and what UTF-8 catalogues hold.
#ifndef KESTRIX_RUNTIME_CP437_H_
#define KESTRIX_RUNTIME_CP437_H_

#include <string_view>

namespace kestrix {

std::string_view Cp437Glyph(unsigned char code);

// The same for a terminal whose character set is not UTF-8: printable ASCII
// as it is, the box-drawing lines as "-", "=", "|" and "+", and every
// other code as "?". Never a byte above 127 nor a control code.
std::string_view AsciiGlyph(unsigned char code);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_CP437_H_
