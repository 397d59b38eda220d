// A console for tests: shows nothing and records what the program asked of
// it, one word per event ("bell", "tone 1000 2", "wait 36", "close").
#ifndef KESTRIX_TESTS_SUPPORT_RECORDING_CONSOLE_H_
#define KESTRIX_TESTS_SUPPORT_RECORDING_CONSOLE_H_

#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/screen.h"

namespace kestrix {

class RecordingConsole : public Console {
 public:
  void Present(const Screen&) override {}
  void Bell() override { events.push_back("bell"); }
  void Tone(int frequency, int ticks) override {
    events.push_back("tone " + std::to_string(frequency) + " " +
                     std::to_string(ticks));
  }
  void Wait(int ticks) override {
    events.push_back("wait " + std::to_string(ticks));
  }
  void Overwritten() override {}
  bool Close(const Screen& screen) override {
    events.push_back("close");
    final_screen = screen.Dump();
    final_attributes.clear();
    for (int row = 1; row <= kRows; ++row) {
      final_attributes.push_back(screen.AttributeRuns(row));
    }
    return close_succeeds;
  }

  std::vector<std::string> events;
  std::string final_screen;
  std::vector<std::string> final_attributes;  // AttributeRuns of each row
  bool close_succeeds = true;
};

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_RECORDING_CONSOLE_H_
