// The stand-in Tape program's listing of one volume of a tape image.
//
// A tape image is a plain text file that lists the volumes in order:
//
//   # a comment; blank lines are ignored
//   VOLUME                        starts the next volume
//   INFO Weekly set               volume information (up to 19 characters)
//   SERIAL 1A2B-3C4D              serial number
//   CREATED 03-10-93 06:00 AM     creation date, time and mark
//   BY CMS 2.0                    who created it
//   TITLE Accounts, March         the volume title
//   CONTINUATION                  the volume continues the one before
//   DELAY 3                       listing this volume takes 3 seconds
//   DIR \DOS\UTIL 03-10-93 06:00 AM
//                                 a directory (date, time and mark may be
//                                 left out); the files below are in it
//   FILE COMMAND.COM 47845 03-10-93 06:00 AM
//   | a verbatim listing line     written as it stands, then CR LF
//   |x 41 00 0D 1A                bytes in hexadecimal, written as they are
//
// Files before any DIR line are in the root directory. A volume with
// verbatim lines lists only those lines. The image is UTF-8: the text of
// FILE, DIR, INFO, SERIAL, BY and TITLE lines is listed in code page 437
// (a line that is not valid UTF-8 as it stands); verbatim lines are
// written as they are.
#ifndef KESTRIX_TAPE_TAPE_LISTING_H_
#define KESTRIX_TAPE_TAPE_LISTING_H_

#include <cstdio>
#include <string>

namespace tape {

struct ListingRequest {
  std::string image;    // the tape image's file name
  int volume = 0;       // from 1
  std::string pattern;  // a DOS wildcard on file names, such as *.*
  bool subdirectories = false;
};

enum class ListResult {
  kListed,   // the volume's listing, or the end-of-tape mark, written
  kNoTape,   // nothing written: no image to read (a message in `error`)
  kDamaged,  // the listing cut short at a fault of the image (`error`)
};

// Writes the listing of the volume to `out`, lines ended by CR LF: its
// header, its directories and files, a summary; for a volume beyond the
// last "Error 45: Volume not found."; for a continuation its header and
// "Error 61: Volume is a continuation". The image is read only up to the
// end of that volume. An image that is a directory holds the listings a
// drive once wrote (captured_listings.h).
ListResult ListVolume(const ListingRequest& request, std::FILE* out,
                      std::string& error);

// Whether a DOS wildcard (* and ?, name and extension matched apart)
// matches a file name.
bool MatchesPattern(const std::string& pattern, const std::string& name);

}  // namespace tape

#endif  // KESTRIX_TAPE_TAPE_LISTING_H_
