// Any bytes as a listing, read by the program's listing reader into real
// files, once in the delimited format and once with /C, under switches
// taken from the first bytes: each file must be exactly what the plain
// reference writer makes of the same bytes, and the /C files CSV whose
// every record has the fields its header row names. The fuzz build checks
// the room of every record as it is built, too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_reader.h"
#include "reference_catalogue.h"
#include "runtime/input_channel.h"
#include "runtime/output_channel.h"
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

// The number of fields of each record of an RFC 4180 text whose lines end
// CR LF and hold no other control code; false when it is no such text.
bool CsvFieldCounts(const std::string& text, std::vector<int>& counts) {
  std::size_t i = 0;
  auto at_end_of_field = [&] {
    return i < text.size() && (text[i] == ',' || text[i] == '\r');
  };
  while (i < text.size()) {
    int fields = 0;
    for (;;) {
      ++fields;
      if (i < text.size() && text[i] == '"') {
        for (++i; i < text.size(); ++i) {
          if (text[i] != '"') continue;
          if (i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
          } else {
            break;
          }
        }
        if (i == text.size()) return false;
        ++i;
        if (!at_end_of_field()) return false;
      } else {
        while (i < text.size() && !at_end_of_field()) {
          if (text[i] == '"') return false;
          ++i;
        }
      }
      if (i == text.size()) return false;
      if (text[i++] == ',') continue;
      if (i == text.size() || text[i++] != '\n') return false;
      break;
    }
    counts.push_back(fields);
  }
  for (std::size_t c = 0; c < text.size(); ++c) {
    unsigned char byte = static_cast<unsigned char>(text[c]);
    bool line_end = text.compare(c, 2, "\r\n") == 0 ||
                    (byte == '\n' && c > 0 && text[c - 1] == '\r');
    if (byte < 32 && !line_end) return false;
  }
  return true;
}

// Every record of the file has as many fields as its header row.
void CheckCsv(const std::string& name) {
  std::vector<int> counts;
  Check(CsvFieldCounts(Slurp(name), counts), "not CSV");
  Check(!counts.empty(), "no header row");
  for (int count : counts) Check(count == counts[0], "fields out of step");
}

// Counts what the reader reports.
struct Reports : kestrix::ListingObserver {
  void Continuation() override { ++ends; }
  void EndOfTape() override { ++ends; }
  int ends = 0;
};

// Reads the listing into the files the settings name; false when the
// listing holds a line too long, the one error a listing may raise.
bool Converted(const kestrix::CatalogueSettings& settings,
               const std::string& listing_name) {
  using namespace kestrix;
  InputChannel listing;
  OutputChannel catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  ListingEnd end = ListingEnd::kListingEnded;
  try {
    writer->OpenOutputs();
    listing.Open(listing_name);
    end = reader.Read(listing, reports);
    writer->CloseOutputs();
  } catch (const RunError& error) {
    Check(error.number == 5, "an error other than a line too long");
    return false;
  }
  Check(reports.ends == (end == ListingEnd::kListingEnded ? 0 : 1),
        "the end reported once, as returned");
  return true;
}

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
  settings.tape_arg = "F";
  settings.quote_char = size > 0 && data[0] % 2 ? "'" : "";
  settings.merge = size > 1 && data[1] % 2;
  settings.split_name = size > 2 && data[2] % 2;
  for (bool csv : {false, true}) {
    settings.csv = csv;
    settings.tape_name = base + (csv ? "C" : "D");
    if (!Converted(settings, listing_name)) return 0;  // a line too long
    ReferenceFiles expected =
        ReferenceCatalogue({input}, {"F", settings.quote_char, settings.merge,
                                     settings.split_name, settings.csv});
    Check(Slurp(settings.tape_name + ".FIL") == expected.fil,
          csv ? "/C catalogue file differs" : "catalogue file differs");
    if (!settings.merge) {
      Check(Slurp(settings.tape_name + ".HED") == expected.hed,
            csv ? "/C header file differs" : "header file differs");
    }
    if (csv) {
      CheckCsv(settings.tape_name + ".FIL");
      if (!settings.merge) CheckCsv(settings.tape_name + ".HED");
    }
  }
  return 0;
}
