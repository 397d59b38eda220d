/*
 * Plays one tape run from tables keyed by the volume's exact text: message to the watcher, then
 * listing bytes to the capture's file, then the status.
 */
#include "fake_tape_runner.h"

#include <gtest/gtest.h>

#include "runtime/file_system.h"
#include "volumes/listing_capture.h"

namespace kestrix {

unsigned FakeTapeRunner::Run(std::string_view volume_text,
                             ListingCapture& listing,
                             TapeProgramWatcher& watcher) {
  std::string volume(volume_text);
  volumes.push_back(volume);
  auto message = messages.find(volume);
  if (message != messages.end()) watcher.OnOutput(message->second);
  auto found = listings.find(volume);
  // An empty listing stored for a volume still counts as found, so `otherwise` is not used.
  const std::string& bytes =
      found != listings.end() ? found->second : otherwise;
  std::size_t put = 0;
  FileStatus written = WriteSystemFile(listing.file(), bytes, put);
  // A failed write fails the test, but the status is still returned.
  EXPECT_TRUE(written.ok()) << "listing of volume " << volume;
  auto status = statuses.find(volume);
  return status != statuses.end() ? status->second : 0;
}

}  // namespace kestrix
