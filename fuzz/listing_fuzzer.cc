// Any bytes as a listing: read line by line, classified, fields taken and
// records written, checking what must hold whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/run_settings.h"
#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_line.h"
#include "listing_conversion.h"
#include "runtime/file_channel.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace {

namespace fs = std::filesystem;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string Slurp(const char* name) {
  std::string bytes;
  if (std::FILE* in = std::fopen(name, "rb")) {
    char buffer[4096];
    for (std::size_t got;
         (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(in);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kestrix;
  // Files by full name: libFuzzer writes its corpus by relative names, so
  // the current directory stays.
  static const std::string base = [] {
    fs::path made =
        fs::path("/tmp") / ("kestrix-fuzz-" + std::to_string(getpid()));
    fs::create_directories(made);
    return (made / "F").string();
  }();
  const std::string listing_name = base + ".1";
  const std::string catalogue_name = base + ".FIL";
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t end_mark = input.find('\x1a');
  std::size_t readable = end_mark == std::string::npos ? size : end_mark;
  {
    std::FILE* out = std::fopen(listing_name.c_str(), "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }

  RunSettings settings;
  settings.TapeArg = "F";
  settings.TapeName = base;
  settings.QuoteChar = size > 0 && data[0] % 2 ? "'" : "";
  settings.Merge = size > 1 && data[1] % 2;
  settings.SplitName = size > 2 && data[2] % 2;
  FileChannels channels;
  CatalogueWriter writer(settings, channels);
  ListingFields fields;
  std::string line;
  std::size_t text_read = 0;
  std::size_t file_lines = 0;
  try {
    writer.PrepareSeparators();
    writer.OpenOutputs();
    FileChannel& listing = channels[kListingChannel];
    listing.OpenInput(listing_name);
    file_lines = ConvertListing(
        listing, writer, fields, line, [&](std::string_view text, LineKind) {
          Check(text.size() <= kMaxTextLength, "line over 32,767 characters");
          Check(text.find('\0') == text.npos, "zero byte in a line");
          Check(text.find('\r') == text.npos, "carriage return in a line");
          Check(text.find('\x1a') == text.npos, "Ctrl-Z in a line");
          Check(text.empty() || text.back() != ' ', "trailing space in a line");
          text_read += text.size();
          Check(text_read <= readable, "read past Ctrl-Z");
        });
    writer.CloseOutputs();
    channels.CloseAll();
  } catch (const RunError& error) {
    Check(error.number == 5, "an error other than a line too long");
    channels.CloseAll();
    return 0;
  }
  // Every record is one line ended by CR LF; no other CR is written.
  std::string catalogue = Slurp(catalogue_name.c_str());
  std::size_t records = 0;
  for (std::size_t at = catalogue.find('\r'); at != std::string::npos;
       at = catalogue.find('\r', at + 1)) {
    Check(at + 1 < catalogue.size() && catalogue[at + 1] == '\n',
          "record not ended by CR LF");
    ++records;
  }
  Check(records == file_lines, "one record per file line");
  Check(catalogue.empty() || catalogue.ends_with("\r\n"),
        "catalogue not ended by CR LF");
  return 0;
}
