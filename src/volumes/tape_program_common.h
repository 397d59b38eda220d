// What running the tape program means on every system: the command line it
// is given, and how a run the user interrupts ends it. Each system's twin
// (tape_program_posix.cc, tape_program_windows.cc) starts the program, waits
// for it and sends what this decides.
#ifndef KESTRIX_VOLUMES_TAPE_PROGRAM_COMMON_H_
#define KESTRIX_VOLUMES_TAPE_PROGRAM_COMMON_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// The program's name and its arguments for one volume:
//   Tape Search *.* /p /s /v=<volume>
std::vector<std::string> TapeArguments(std::string_view volume_text);

// Seconds on a clock that never goes back; each twin reads its system's.
class StopClock {
 public:
  virtual double Seconds() = 0;

 protected:
  ~StopClock() = default;
};

// The ending of a tape program the user has interrupted: asked to end at
// the first interrupt, then ended outright once it has had the grace period
// to do so or the user interrupts again.
class TapeProgramStop {
 public:
  // How long a tape program asked to end may take before it is ended.
  static constexpr double kGraceSeconds = 2.0;

  explicit TapeProgramStop(StopClock& clock) : clock_(clock) {}

  // True once, at the first interrupt: ask the program to end now.
  bool AskNow();
  // The program could not be asked (on Windows, no console to tell it by):
  // it has no grace period.
  void NoGrace() { end_by_ = clock_.Seconds(); }
  // True once, after it was asked, when the grace period is over or
  // `interrupted_again`: end the program now.
  bool EndNow(bool interrupted_again);
  // The seconds left of the grace period while the program has been asked
  // and not yet ended (0 once it is over), or a negative number when the
  // wait need not wake for it.
  double SecondsLeft();

  // The program was asked to end: how it ended is this run's doing.
  bool asked() const { return asked_; }

 private:
  StopClock& clock_;
  bool asked_ = false;
  bool ended_ = false;
  double end_by_ = 0;
};

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_TAPE_PROGRAM_COMMON_H_
