/*
 * Builds the tape command and times an interrupted program's end: AskNow sets the deadline, and
 * the wait loops keep calling EndNow until it passes.
 */
#include "volumes/tape_program_common.h"

#include "volumes/tape_program.h"

namespace kestrix {
namespace {

class SystemRunner : public TapeProgramRunner {
 public:
  unsigned Run(std::string_view volume_text, ListingCapture& listing,
               TapeProgramWatcher& watcher) override {
    return RunTapeProgram(volume_text, listing, watcher);
  }
};

}  // namespace

TapeProgramRunner& SystemTapeProgram() {
  static SystemRunner runner;
  return runner;
}

std::vector<std::string> TapeArguments(std::string_view volume_text) {
  // The Windows twin joins these words with spaces and adds no quotes, so none may contain a
  // space.
  return {"Tape", "Search", "*.*",
          "/p",   "/s",     "/v=" + std::string(volume_text)};
}

bool TapeProgramStop::AskNow() {
  if (asked_) return false;
  asked_ = true;
  end_by_ = clock_.Seconds() + kGraceSeconds;
  return true;
}

bool TapeProgramStop::EndNow(bool interrupted_again) {
  if (!asked_ || ended_) return false;
  // Asked at 10.0 seconds, the deadline is 12.0: 11.9 still waits, 12.0 ends it.
  if (!interrupted_again && clock_.Seconds() < end_by_) return false;
  ended_ = true;
  return true;
}

double TapeProgramStop::SecondsLeft() {
  // Once ended, returning 0 would make the POSIX wait spin; a negative number lets it sleep
  // without a timeout.
  if (!asked_ || ended_) return -1;
  double left = end_by_ - clock_.Seconds();
  return left > 0 ? left : 0;
}

}  // namespace kestrix
