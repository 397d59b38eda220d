// The program's messages and the one routine that places them.
#ifndef KESTRIX_SCREEN_MESSAGES_H_
#define KESTRIX_SCREEN_MESSAGES_H_

#include <string_view>

namespace kestrix {

class Screen;

inline constexpr std::string_view kUsageText =
    " Syntax:  KESTRIX TapeName /d\" /M /s /K /v-3 ";
inline constexpr std::string_view kTapeNameText =
    " First parameter must be Tape Name ";
inline constexpr std::string_view kContinuationText =
    "This volume is a continuation...skipping ";
inline constexpr std::string_view kEndOfTapeText = "End of Tape... ";
inline constexpr std::string_view kOutputNameText =
    " Illegal Output Filename! ";

inline constexpr int kUsageColumn = 17;
inline constexpr int kUsageColour = 11;
inline constexpr int kTapeNameColumn = 20;
inline constexpr int kTapeNameColour = 14;
inline constexpr int kOutcomeColumn = 25;
inline constexpr int kTitleColour = 14;
inline constexpr int kOutcomeColour = 11;
inline constexpr int kOutputNameColumn = 20;
// Light red: the run cannot write its catalogue.
inline constexpr int kOutputNameColour = 12;
inline constexpr int kPlainColour = 7;
inline constexpr int kBlinkingColour = 23;

// Locate, SetColour(colour), PrintText with no line end,
// SetColour(colour_after).
void ShowAt(Screen& screen, int row, int column, std::string_view text,
            int colour, int colour_after);

}  // namespace kestrix

#endif  // KESTRIX_SCREEN_MESSAGES_H_
