// The listing of one volume as the tape program writes it: a new file of
// the run's own beside <TapeName>.<n>, held open and read back from there,
// so that no listing already on disk is ever opened for writing. Only once
// the tape program has ended does <TapeName>.<n> change, and only where
// the run leaves the listing for the user.
#ifndef KESTRIX_VOLUMES_LISTING_CAPTURE_H_
#define KESTRIX_VOLUMES_LISTING_CAPTURE_H_

#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace kestrix {

class InputChannel;

class ListingCapture {
 public:
  // `listing` is <TapeName>.<n>, `spare` the name, in the system's form
  // already, of the new file where the system gives it none (never
  // <stem>.<number>, which a tape program reading captured listings would
  // take for one). Anything but a regular
  // file at `listing` is in the way: error 75, and it is left untouched.
  ListingCapture(std::string_view listing, const std::string& spare);
  // Left by a failure or an interrupt: the listing is kept for the user to
  // see, unless the user's own file stood at its name.
  ~ListingCapture();
  ListingCapture(const ListingCapture&) = delete;
  ListingCapture& operator=(const ListingCapture&) = delete;

  FileHandle file() const { return beside_.file; }
  const std::string& path() const { return path_; }
  // Reads the listing from its start on `channel`, which must be closed
  // before the capture ends.
  void ReadOn(InputChannel& channel) const;

  // Each of the three below settles the listing; once settled, it stays
  // so, and a later call does nothing.
  // The listing is not wanted: a listing file that stood at its name
  // before stays as it was.
  void Discard();
  // The listing, read to its end, stays as <TapeName>.<n>, in place of a
  // listing that stood there (/K).
  void KeepReplacing();
  // The listing stays as <TapeName>.<n> where no file stood there before.
  void KeepBesideTheUsers();

 private:
  void Keep(bool replace);

  std::string path_;
  BesideFile beside_;
  bool stood_before_ = false;  // a regular file was at path_
};

}  // namespace kestrix

#endif  // KESTRIX_VOLUMES_LISTING_CAPTURE_H_
