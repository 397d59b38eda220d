// The run's loop over the volumes of the tape: a status line per volume,
// the tape program's listing read into the catalogue, until the tape
// program reports the end of the tape or the one volume asked for is done.
#ifndef KESTRIX_VOLUMES_VOLUME_LOOP_H_
#define KESTRIX_VOLUMES_VOLUME_LOOP_H_

namespace kestrix {

struct RunSettings;
class Screen;
class FileChannels;

// Returns once the run has ended normally and its files are closed; every
// failure is raised.
void RunVolumes(RunSettings& settings, Screen& screen, FileChannels& channels);

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_VOLUME_LOOP_H_
