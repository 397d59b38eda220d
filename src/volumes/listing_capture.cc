#include "volumes/listing_capture.h"

#include "runtime/file_name.h"
#include "runtime/input_channel.h"
#include "runtime/run_error.h"

namespace kestrix {

ListingCapture::ListingCapture(std::string_view listing,
                               const std::string& spare)
    : path_(SystemFileName(listing)) {
  FileKind kind = KindOfFile(path_);
  // A directory, a FIFO, a device or a link is in the way, as it always
  // was; neither it nor what it leads to is touched.
  if (kind == FileKind::kOther) {
    RaiseIfFailed({kPathFileAccessError, 0}, path_);
  }
  stood_before_ = kind == FileKind::kRegular;
  RaiseIfFailed(CreateBesideFile(path_, spare, beside_), path_);
}

ListingCapture::~ListingCapture() {
  // Nothing can be raised from here: a listing that cannot be kept is lost
  // quietly, the failure that ended the volume being the one to report.
  Keep(false);
}

void ListingCapture::ReadOn(InputChannel& channel) const {
  channel.ReadHeld(beside_.file, path_);
}

void ListingCapture::Discard() { DiscardBesideFile(beside_); }

void ListingCapture::KeepReplacing() { Keep(true); }

void ListingCapture::KeepBesideTheUsers() { Keep(false); }

void ListingCapture::Keep(bool replace) {
  // A listing already settled (discarded or kept) holds no file to keep.
  if (beside_.file == kNoFile) return;
  if (stood_before_ && !replace) {
    DiscardBesideFile(beside_);
    return;
  }
  PlaceBesideFile(beside_, path_, stood_before_);
}

}  // namespace kestrix
