// A second, plain writer of the catalogue, kept apart from the program's
// code and written for clarity, not speed: a test compares the program's
// files with what this makes of the same listings.
#ifndef KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_
#define KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_

#include <string>
#include <vector>

namespace kestrix {

struct ReferenceSwitches {
  std::string tape_arg;  // as the records show it
  std::string quote;     // empty, or one character
  bool merge = false;
  bool split = false;
};

struct ReferenceFiles {
  std::string fil;
  std::string hed;  // what the header file would hold (empty with merge)
  int file_lines = 0;
};

// The files a run writes from these listings, read in order: each up to
// its end or a continuation line; an end-of-tape line ends them all. A line
// over 32,767 characters is not looked for.
ReferenceFiles ReferenceCatalogue(const std::vector<std::string>& listings,
                                  const ReferenceSwitches& switches);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_
