// A catalogue written by the writer of a run's format, in a scratch
// directory of its own, and the files it left.
#ifndef KESTRIX_TESTS_SUPPORT_WRITTEN_CATALOGUE_H_
#define KESTRIX_TESTS_SUPPORT_WRITTEN_CATALOGUE_H_

#include <functional>
#include <string>

#include "listing/catalogue_writer.h"

namespace kestrix {

struct WrittenFiles {
  std::string fil;  // the catalogue file's bytes
  std::string hed;  // the header file's bytes
  bool hed_exists;  // whether the header file was made
};

// Opens the outputs of the writer made for `settings`, hands the writer to
// `feed`, closes them, and gives back the files <name>.FIL and <name>.HED
// (`name` as the settings name the files).
WrittenFiles WriteCatalogue(const CatalogueSettings& settings,
                            const std::string& name,
                            const std::function<void(CatalogueWriter&)>& feed);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_WRITTEN_CATALOGUE_H_
