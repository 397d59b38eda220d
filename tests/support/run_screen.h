// What a whole run leaves on the screen, for tests that compare the rows
// of its transcript, and fake tape programs for them.
#ifndef KESTRIX_TESTS_SUPPORT_RUN_SCREEN_H_
#define KESTRIX_TESTS_SUPPORT_RUN_SCREEN_H_

#include <string>
#include <vector>

namespace kestrix {

// The six rows of the banner as the transcript shows them.
extern const std::string kBannerRows[6];

// The screen of a run: the banner, then `rows` from row 7 on, 25 in all.
std::vector<std::string> RunScreen(std::vector<std::string> rows);

// A status line with its outcome at column 25.
std::string StatusRow(int volume, const std::string& outcome);

// Writes bin/Tape in the current directory: a shell script with `body`.
void WriteFakeTape(const std::string& body);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_RUN_SCREEN_H_
