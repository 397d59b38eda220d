// Backing a directory tree up onto a tape image, for the stand-in Tape
// program: one more volume at the end of the image.
#ifndef KESTRIX_TAPE_TAPE_BACKUP_H_
#define KESTRIX_TAPE_TAPE_BACKUP_H_

#include <string>
#include <vector>

namespace tape {

// The 8.3 names, in upper case, that a directory's entries (in the order
// of their names' bytes) get on the tape, in the same order: a name that
// fits is kept; any other becomes two of its characters, four hexadecimal
// digits of a hash of the whole name, ~1 and up to three characters of
// its extension, numbered on (~2, ~3, ...) only where two names meet in
// one form. A name's short form so stays the same while it and the names
// sharing that form stay.
std::vector<std::string> ShortNames(const std::vector<std::string>& names);

// Appends a volume made from the directory tree to the image (symbolic
// links as files of their own size, never followed); false with a message
// in `error` when the tree or the image cannot be read or written, the
// image then left byte for byte as it was.
bool BackUp(const std::string& directory, const std::string& title,
            const std::string& image, std::string& error);

}  // namespace tape

#endif  // KESTRIX_TAPE_TAPE_BACKUP_H_
