// Any bytes as a listing, read by the program's listing reader into real
// files, which must be exactly what the plain reference writer makes of
// the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_reader.h"
#include "reference_catalogue.h"
#include "runtime/file_channel.h"
#include "runtime/run_error.h"

namespace {

namespace fs = std::filesystem;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string Slurp(const std::string& name) {
  std::string bytes;
  if (std::FILE* in = std::fopen(name.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t got;
         (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(in);
  }
  return bytes;
}

// Counts what the reader reports.
struct Reports : kestrix::ListingObserver {
  void Continuation() override { ++ends; }
  void EndOfTape() override { ++ends; }
  int ends = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kestrix;
  // Files by full name: libFuzzer writes its corpus by relative names, so
  // the current directory stays. The directory goes when the fuzzer ends.
  static const fs::path made =
      fs::temp_directory_path() / ("kestrix-fuzz-" + std::to_string(getpid()));
  static const std::string base = [] {
    fs::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    return (made / "F").string();
  }();
  const std::string listing_name = base + ".1";
  std::string input(reinterpret_cast<const char*>(data), size);
  {
    std::FILE* out = std::fopen(listing_name.c_str(), "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }

  CatalogueSettings settings;
  settings.TapeArg = "F";
  settings.TapeName = base;
  settings.QuoteChar = size > 0 && data[0] % 2 ? "'" : "";
  settings.Merge = size > 1 && data[1] % 2;
  settings.SplitName = size > 2 && data[2] % 2;
  FileChannel listing, catalogue, header;
  CatalogueWriter writer(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, writer);
  Reports reports;
  ListingEnd end = ListingEnd::kListingEnded;
  try {
    writer.OpenOutputs();
    listing.OpenInput(listing_name);
    end = reader.Read(listing, reports);
    writer.CloseOutputs();
  } catch (const RunError& error) {
    Check(error.number == 5, "an error other than a line too long");
    return 0;
  }
  Check(reports.ends == (end == ListingEnd::kListingEnded ? 0 : 1),
        "the end reported once, as returned");

  ReferenceFiles expected = ReferenceCatalogue(
      {input}, {"F", settings.QuoteChar, settings.Merge == 1,
                settings.SplitName == 1});
  Check(Slurp(base + ".FIL") == expected.fil, "catalogue file differs");
  if (settings.Merge == 0) {
    Check(Slurp(base + ".HED") == expected.hed, "header file differs");
  }
  return 0;
}
