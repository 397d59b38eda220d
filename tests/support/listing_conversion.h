// A listing read to its end the way the volume loop reads a volume, less
// the screen: for the benchmark and the fuzz target.
#ifndef KESTRIX_TESTS_SUPPORT_LISTING_CONVERSION_H_
#define KESTRIX_TESTS_SUPPORT_LISTING_CONVERSION_H_

#include <string>
#include <string_view>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_line.h"
#include "runtime/file_channel.h"

namespace kestrix {

// Reads every line of `listing`, takes its fields and writes its records;
// `seen(text, kind)` is called for each line first. Returns the number of
// File lines.
template <typename Seen>
std::size_t ConvertListing(FileChannel& listing, CatalogueWriter& writer,
                           ListingFields& fields, std::string& line,
                           Seen&& seen) {
  std::size_t file_lines = 0;
  while (!AtEndOfListing(listing)) {
    std::string_view text = ReadListingLine(listing, line);
    LineKind kind = ClassifyLine(text);
    seen(text, kind);
    switch (kind) {
      case LineKind::kVolume:
        TakeVolumeFields(text, fields);
        break;
      case LineKind::kCreated:
        TakeCreatedFields(text, fields);
        break;
      case LineKind::kTitle:
        TakeTitle(text, fields);
        writer.OnTitleLine(fields);
        break;
      case LineKind::kFile:
        writer.OnFileLine(fields, TakeFileFields(text));
        ++file_lines;
        break;
      default:
        break;
    }
  }
  return file_lines;
}

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_LISTING_CONVERSION_H_
