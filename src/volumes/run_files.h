// The run's three files: the listing of the volume being read, and the
// catalogue's two files it is written into.
#ifndef KESTRIX_VOLUMES_RUN_FILES_H_
#define KESTRIX_VOLUMES_RUN_FILES_H_

#include "runtime/input_channel.h"
#include "runtime/output_channel.h"

namespace kestrix {

struct RunFiles {
  InputChannel listing;     // the current volume's, read where it was written
  OutputChannel catalogue;  // <TapeName>.FIL
  OutputChannel header;     // <TapeName>.HED
  // Closes every open file; the first failure is raised once all were
  // tried.
  void CloseAll();
};

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_RUN_FILES_H_
