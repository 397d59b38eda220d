// Backing a directory tree up onto a tape image, for the stand-in Tape
// program: one more volume at the end of the image.
#ifndef KESTRIX_TAPE_TAPE_BACKUP_H_
#define KESTRIX_TAPE_TAPE_BACKUP_H_

#include <string>
#include <vector>

namespace tape {

// The 8.3 names, in upper case, that a directory's entries get on the
// tape, in the same order: a name that fits is kept; any other is cut to
// six characters and ~1, ~2, ... and a three-character extension.
std::vector<std::string> ShortNames(const std::vector<std::string>& names);

// Appends a volume made from the directory tree to the image; false with
// a message in `error` when the tree or the image cannot be read or
// written.
bool BackUp(const std::string& directory, const std::string& title,
            const std::string& image, std::string& error);

}  // namespace tape

#endif  // KESTRIX_TAPE_TAPE_BACKUP_H_
