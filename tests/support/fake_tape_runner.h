// A tape program that is no process, for the tests of the volume loop's own
// logic: it lists each volume it is asked for from the listings it was
// given and notes which volumes were asked for.
#ifndef KESTRIX_TESTS_SUPPORT_FAKE_TAPE_RUNNER_H_
#define KESTRIX_TESTS_SUPPORT_FAKE_TAPE_RUNNER_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "volumes/tape_program.h"

namespace kestrix {

class FakeTapeRunner : public TapeProgramRunner {
 public:
  unsigned Run(std::string_view volume_text, ListingCapture& listing,
               TapeProgramWatcher& watcher) override;

  // The listing of each volume, by its number; one not named here lists
  // `otherwise`.
  std::map<std::string, std::string> listings;
  std::string otherwise = "Error 45: Volume not found.\r\n";
  // What the program shows the user while it lists a volume, as it would
  // write it on its standard error.
  std::map<std::string, std::string> messages;
  // The exit status it ends a volume's listing with; 0 for one not named.
  std::map<std::string, unsigned> statuses;

  // The volumes asked for, in order.
  std::vector<std::string> volumes;
};

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_FAKE_TAPE_RUNNER_H_
