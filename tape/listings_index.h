// The index of a directory of captured listings, kept in the file
// Tape.index inside it, so that a Search of one volume need not read the
// names of every listing: a whole tape then costs time in proportion to its
// volumes, not to their square.
//
// It holds the runs of volumes whose listings the directory holds, each
// with the stem of its names, and describes the directory by its
// modification time, to the nanosecond (as far as the file system keeps
// it): it is the index's own modification time, set to the directory's
// once the index is in place and its names read again. Any listing added,
// removed or renamed since changes the directory's time, and the index is
// then read no more. Like an image's index it is only ever a help: one
// that cannot be written (a read-only directory, the installed sample) is
// done without, silently, and it is replaced in one rename, never written
// in place. A file of that name that is not such an index is the user's,
// and is left alone.
#ifndef KESTRIX_TAPE_LISTINGS_INDEX_H_
#define KESTRIX_TAPE_LISTINGS_INDEX_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tape {

// The index's name in the directory: not of the form <stem>.<number> of a
// listing, nor one of the files kestrix makes.
inline constexpr char kListingsIndexName[] = "Tape.index";

// Volumes first to last, whose listings are named <stem>.<n>.
struct ListingRun {
  int first = 1;
  int last = 1;
  std::string stem;
  bool operator==(const ListingRun&) const = default;
};

// A volume number as the listings' names and the index write it: from 1
// to 32767 (those a 16-bit volume counter reaches), without a leading
// zero; 0 for anything else.
int ListingVolumeNumber(std::string_view digits);

// Whether two stems are one tape's, letters a to z taken as A to Z.
bool SameStem(std::string_view a, std::string_view b);

// The runs of the directory's index, in the order of their volumes, when
// it describes the directory as it is; false when there is none, or it is
// not one, or the directory changed since it was made.
bool ReadListingsIndex(const std::string& directory,
                       std::vector<ListingRun>& runs);

// Writes the index of the directory holding the runs. `read_names` reads
// the directory's names again into runs (false when they cannot be
// indexed): the index is made the directory's only when they are still
// those it holds once it is in place.
void SaveListingsIndex(
    const std::string& directory, const std::vector<ListingRun>& runs,
    const std::function<bool(std::vector<ListingRun>&)>& read_names);

}  // namespace tape

#endif  // KESTRIX_TAPE_LISTINGS_INDEX_H_
