// The framed banner at the top of the screen.
#ifndef KESTRIX_SCREEN_BANNER_H_
#define KESTRIX_SCREEN_BANNER_H_

#include <string>

namespace kestrix {

class Screen;

// The 14 characters that end the banner's name line, kept scrambled in the
// program so they do not show as plain text in it.
std::string BannerTail();

// Draws the banner from row 1 of a freshly cleared screen; leaves the
// cursor at column 1 of the row after the empty sixth row.
void DrawBanner(Screen& screen);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_BANNER_H_
