// A second, plain writer of the catalogue, kept apart from the program's
// code and written for clarity, not speed: the tests and the listing
// fuzzer compare the program's files with what this makes of the same
// listings, in every format.
#ifndef KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_
#define KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

struct ReferenceSwitches {
  std::string tape_arg;  // as the records show it
  std::string quote;     // empty, or one character; no effect with csv
  bool merge = false;
  bool split = false;
  bool csv = false;  // the records of /C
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

// The number a File line's size column holds: its digits, 0 when it has
// none.
std::int64_t ReferenceSize(std::string_view column);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_REFERENCE_CATALOGUE_H_
