/*
 * Maps code page 437 bytes to text for display, and Unicode characters back to their codes. Both
 * glyph functions return views into constant tables, so nothing is allocated and the views stay
 * valid for the whole run. The way back has no table of its own: on first use Cp437CodeOf decodes
 * the upper half of the glyph table with NextUtf8Character and sorts it, so a change to a glyph
 * there changes both directions.
 */
#include "runtime/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestrix {
namespace {

// Code page 437 as UTF-8, 16 codes a row. Code 0 shows as a blank, 255 as
// a no-break space.
// clang-format off
constexpr std::string_view kGlyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // A0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // B0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // C0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // D0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // E0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // F0
};
// clang-format on

// The box-drawing codes 179 to 218, 16 a row from 176: vertical lines as
// "|", horizontal ones as "-" (single) or "=" (double), corners and
// junctions as "+". The shades 176 to 178 and the blocks from 219 are no
// lines.
// clang-format off
constexpr char kBoxLines[] =
    "???|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++";      // D0 to DA
// clang-format on

}  // namespace

std::string_view Cp437Glyph(unsigned char code) { return kGlyphs[code]; }

std::string_view AsciiGlyph(unsigned char code) {
  static constexpr char kPrintable[] =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~";
  if (code == 0) return " ";
  if (code >= 32 && code < 127) return {kPrintable + (code - 32), 1};
  // Code 196 is index 20, a "-", and 205 is index 29, a "="; the "?" entries keep the shades and
  // the index in step.
  if (code >= 176 && code <= 218) return {kBoxLines + (code - 176), 1};
  return "?";
}

// Needs `at` below the text's size, as the lead byte is read unchecked. On false `at` has not
// moved, so the caller must step on itself, and `character` may hold a partial value.
bool NextUtf8Character(std::string_view text, std::size_t& at,
                       char32_t& character) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  int more;
  char32_t least;
  if (lead < 0x80) {
    character = lead;
    ++at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, character = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, character = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, character = lead & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  // A character takes `more` + 1 bytes; one cut off by the text's end fails before anything past
  // it is read.
  if (text.size() - at <= static_cast<std::size_t>(more)) return false;
  for (int i = 1; i <= more; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    // For é, bytes C3 A9: the lead leaves 3, and 3 << 6 | 0x29 is 0xE9.
    character = character << 6 | (next & 0x3Fu);
  }
  // Refuses what the lead byte alone lets through: overlong forms (E0 80 80 gives 0, below 0x800),
  // surrogates, and values past Unicode's end (F4 90 80 80 gives 0x110000).
  if (character < least || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return false;
  }
  at += static_cast<std::size_t>(more) + 1;
  return true;
}

// Returns -1 for a character outside ASCII and the upper half, so the symbols shown for codes 1 to
// 31, such as ☺, have no way back.
int Cp437CodeOf(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  // The upper half's characters, sorted for the search.
  using CodeOf = std::pair<char32_t, int>;
  static const std::array<CodeOf, 128> kUpperHalf = [] {
    std::array<CodeOf, 128> table{};
    for (int code = 128; code < 256; ++code) {
      std::string_view glyph = kGlyphs[code];
      std::size_t at = 0;
      char32_t glyph_character = 0;
      NextUtf8Character(glyph, at, glyph_character);
      table[code - 128] = {glyph_character, code};
    }
    std::sort(table.begin(), table.end());
    return table;
  }();
  // Pairs order by character, then code; 0 lies below every code in the table, so the search lands
  // on the character's own entry: 0xE9 finds 130.
  auto found = std::lower_bound(kUpperHalf.begin(), kUpperHalf.end(),
                                CodeOf{character, 0});
  return found != kUpperHalf.end() && found->first == character ? found->second
                                                                : -1;
}

}  // namespace kestrix
