// Where the volumes of a long tape image start, kept in the file
// <image>.index beside the image, so that a Search of a volume far down the
// tape reads the image from a volume near it rather than from its start,
// and a whole tape costs time in proportion to its volumes.
//
// The index is only ever a help: it describes the image by its size and
// modification time and is ignored when they no longer match, a volume's
// start is checked when it is used, and an index that cannot be read or
// written (a read-only directory, the installed sample) is done without,
// silently. It is replaced in one rename, never written in place.
#ifndef KESTRIX_TAPE_IMAGE_INDEX_H_
#define KESTRIX_TAPE_IMAGE_INDEX_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tape {

// The image as the index describes it.
struct ImageStamp {
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const ImageStamp&) const = default;
};

// Where a volume's VOLUME line starts: its byte offset and the number of
// lines before it.
struct VolumeStart {
  int volume = 1;
  std::uint64_t offset = 0;
  std::uint64_t lines_before = 0;
};

class ImageIndex {
 public:
  // Only every this many volumes' start is kept: a Search then reads at
  // most that many volumes before its own, and the index stays small.
  static constexpr int kEvery = 32;

  // The index of the image named `image` with that stamp: the one kept
  // beside it when it describes this image, otherwise an empty one.
  ImageIndex(const std::string& image, const ImageStamp& stamp);

  // The latest known start at or before the volume (volume 1 at the start
  // of the image when none is known).
  VolumeStart Nearest(int volume) const;

  // Notes where a volume starts; kept when it is one the index keeps.
  void Learn(const VolumeStart& start);

  // Forgets a start found not to be where the index said.
  void Forget(int volume);

  // Writes the index out when it learned or forgot something.
  void Save() const;

 private:
  std::string file_;
  ImageStamp stamp_;
  std::vector<VolumeStart> starts_;  // in the order of their volumes
  bool changed_ = false;
};

}  // namespace tape

#endif  // KESTRIX_TAPE_IMAGE_INDEX_H_
