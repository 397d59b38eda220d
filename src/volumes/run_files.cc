/*
 * Closes the run's channels in turn, holding back a RunError so the later ones are still tried;
 * other exceptions leave at once.
 */
#include "volumes/run_files.h"

#include "runtime/run_error.h"

namespace kestrix {

void RunFiles::CloseAll() {
  bool failed = false;
  RunError first{};
  auto close = [&](auto& channel) {
    try {
      channel.Close();
    } catch (const RunError& error) {
      if (!failed) first = error;
      failed = true;
    }
  };
  close(listing);
  close(catalogue);
  close(header);
  if (failed) throw first;
}

}  // namespace kestrix
