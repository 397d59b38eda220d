// The run's loop over the volumes of the tape: a status line per volume,
// the tape program's listing read into the catalogue, until the tape
// program reports the end of the tape or the one volume asked for is done.
#ifndef KESTRIX_VOLUMES_VOLUME_LOOP_H_
#define KESTRIX_VOLUMES_VOLUME_LOOP_H_

#include <cstdint>
#include <string>

namespace kestrix {

struct CatalogueSettings;
class Screen;
struct RunFiles;
class TapeProgramRunner;

// Which volumes to ask for, and what becomes of their listings. They are
// named <TapeName>.<n> after the catalogue's tape name.
struct VolumeSettings {
  // 0: from volume 1 to the end of the tape; n: volume n alone, or with
  // onward from n to the end.
  std::int16_t start_volume = 0;
  bool onward = false;
  bool keep_listings = false;
};

// Returns once the run has ended normally and its files are closed; every
// failure is raised. Each volume is listed by `tape`.
void RunVolumes(const VolumeSettings& settings,
                const CatalogueSettings& catalogue, Screen& screen,
                RunFiles& files, TapeProgramRunner& tape);

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_VOLUME_LOOP_H_
