// The glyphs of code page 437 in UTF-8, control codes included (1 is a
// smiling face, 10 an inverse circle): what the screen shows for each byte,
// so no byte reaches a terminal raw, and what UTF-8 catalogues hold.
#ifndef KESTRIX_RUNTIME_CP437_H_
#define KESTRIX_RUNTIME_CP437_H_

#include <cstddef>
#include <string_view>

namespace kestrix {

std::string_view Cp437Glyph(unsigned char code);

// The same for a terminal whose character set is not UTF-8: printable ASCII
// as it is, the box-drawing lines as "-", "=", "|" and "+", and every
// other code as "?". Never a byte above 127 nor a control code.
std::string_view AsciiGlyph(unsigned char code);

// Reads the character of UTF-8 text that starts at `at` and moves `at`
// past it; false, `at` unmoved, when the bytes there are no valid UTF-8 (a
// stray continuation byte, a cut sequence, an overlong form, a surrogate,
// beyond U+10FFFF).
bool NextUtf8Character(std::string_view text, std::size_t& at,
                       char32_t& character);

// The code page 437 code of a character: ASCII as it is, 128 to 255 for
// the characters of the upper half; -1 for one the code page lacks (the
// glyphs shown for the control codes are no characters of it).
int Cp437CodeOf(char32_t character);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_CP437_H_
