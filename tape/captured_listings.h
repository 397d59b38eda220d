// A tape of captured listings: a directory holding, for each volume n, the
// listing the backup software's own Tape program wrote, in a file named
// <stem>.<n> (T.1, T.2, ..., as a run with /K keeps them; one stem, in
// any case). It stands for the tape in the drive where the tapes can no
// longer be read, only the listings once taken of them.
#ifndef KESTRIX_TAPE_CAPTURED_LISTINGS_H_
#define KESTRIX_TAPE_CAPTURED_LISTINGS_H_

#include <cstdio>
#include <string>

#include "tape_listing.h"

namespace tape {

// The volume's number that a listing's file name gives, <stem>.<n> with n
// from 1 and no leading zero, with its stem; 0 for any other name.
int CapturedVolumeNumber(const std::string& name, std::string& stem);

// Writes the listing of the volume byte for byte as it was captured; a
// volume without its file, below the last number, is a continuation
// ("Error 61: Volume is a continuation": a run with /K deletes exactly
// those listings), and beyond the last the tape ends ("Error 45: Volume
// not found."). No tape (kNoTape) when the directory cannot be read or
// holds listings of two stems, two of one volume, or none.
ListResult ListCapturedVolume(const std::string& directory, int volume,
                              std::FILE* out, std::string& error);

}  // namespace tape

#endif  // KESTRIX_TAPE_CAPTURED_LISTINGS_H_
