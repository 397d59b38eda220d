#include "image_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "new_file.h"

namespace tape {
namespace {

namespace fs = std::filesystem;

// The first line of an index, and with it the form of what follows: a
// line with the image's size and modification time (seconds and
// nanoseconds), then one line for each volume start kept, its volume, its
// offset and the number of lines before it.
constexpr char kFirstLine[] = "Tape image index 1\n";

}  // namespace

ImageIndex::ImageIndex(const std::string& image, const ImageStamp& stamp)
    : file_(image + ".index"), stamp_(stamp) {
  std::FILE* in = std::fopen(file_.c_str(), "rb");
  if (in == nullptr) return;
  char first[sizeof kFirstLine];
  ImageStamp described;
  bool usable = std::fgets(first, sizeof first, in) != nullptr &&
                std::string(first) == kFirstLine &&
                std::fscanf(in, "%" SCNu64 " %" SCNd64 " %" SCNd64 "\n",
                            &described.size, &described.modified_seconds,
                            &described.modified_nanoseconds) == 3 &&
                described == stamp;
  VolumeStart start;
  while (usable &&
         std::fscanf(in, "%d %" SCNu64 " %" SCNu64 "\n", &start.volume,
                     &start.offset, &start.lines_before) == 3) {
    // Starts in the order of their volumes and offsets, inside the image,
    // or the index is not one this program wrote.
    usable = start.volume > 1 && start.offset < stamp.size &&
             (starts_.empty() || (start.volume > starts_.back().volume &&
                                  start.offset > starts_.back().offset));
    if (usable) starts_.push_back(start);
  }
  if (!usable || !std::feof(in)) starts_.clear();
  std::fclose(in);
}

VolumeStart ImageIndex::Nearest(int volume) const {
  VolumeStart nearest;
  for (const VolumeStart& start : starts_) {
    if (start.volume > volume) break;
    nearest = start;
  }
  return nearest;
}

void ImageIndex::Learn(const VolumeStart& start) {
  if (start.volume <= 1 || (start.volume - 1) % kEvery != 0) return;
  auto at = std::lower_bound(
      starts_.begin(), starts_.end(), start.volume,
      [](const VolumeStart& s, int volume) { return s.volume < volume; });
  if (at != starts_.end() && at->volume == start.volume) return;
  starts_.insert(at, start);
  changed_ = true;
}

void ImageIndex::Forget(int volume) {
  auto kept = std::remove_if(
      starts_.begin(), starts_.end(),
      [volume](const VolumeStart& s) { return s.volume >= volume; });
  if (kept == starts_.end()) return;
  starts_.erase(kept, starts_.end());
  changed_ = true;
}

void ImageIndex::Save() const {
  if (!changed_) return;
  std::string text = kFirstLine;
  char line[96];
  std::snprintf(line, sizeof line, "%" PRIu64 " %" PRId64 " %" PRId64 "\n",
                stamp_.size, stamp_.modified_seconds,
                stamp_.modified_nanoseconds);
  text += line;
  for (const VolumeStart& start : starts_) {
    std::snprintf(line, sizeof line, "%d %" PRIu64 " %" PRIu64 "\n",
                  start.volume, start.offset, start.lines_before);
    text += line;
  }
  // Nothing depends on it: where it cannot be written, Search does
  // without it next time too.
  NewFile index(file_, ".new-");
  std::string why;
  if (!index.Make(why)) return;
  bool written =
      std::fwrite(text.data(), 1, text.size(), index.file()) == text.size();
  if (written) index.Place(why);
}

}  // namespace tape
