// Any bytes as a listing, read by the program's listing reader into real
// files, which must be exactly what the plain reference writer makes of
// the same bytes; and read again with /C, into files that must be CSV
// whose every record has the fields its header row names.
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
  settings.tape_name = base;
  settings.quote_char = size > 0 && data[0] % 2 ? "'" : "";
  settings.merge = size > 1 && data[1] % 2;
  settings.split_name = size > 2 && data[2] % 2;
  FileChannel listing, catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingFields fields;
  ListingReader reader(fields, *writer);
  Reports reports;
  ListingEnd end = ListingEnd::kListingEnded;
  try {
    writer->OpenOutputs();
    listing.OpenInput(listing_name);
    end = reader.Read(listing, reports);
    writer->CloseOutputs();
  } catch (const RunError& error) {
    Check(error.number == 5, "an error other than a line too long");
    return 0;
  }
  Check(reports.ends == (end == ListingEnd::kListingEnded ? 0 : 1),
        "the end reported once, as returned");

  ReferenceFiles expected = ReferenceCatalogue(
      {input}, {"F", settings.quote_char, settings.merge, settings.split_name});
  Check(Slurp(base + ".FIL") == expected.fil, "catalogue file differs");
  if (!settings.merge) {
    Check(Slurp(base + ".HED") == expected.hed, "header file differs");
  }

  settings.tape_name = base + "C";
  settings.csv = true;
  FileChannel csv_listing, csv_catalogue, csv_header;
  std::unique_ptr<CatalogueWriter> csv_writer =
      MakeCatalogueWriter(settings, csv_catalogue, csv_header);
  ListingFields csv_fields;
  ListingReader csv_reader(csv_fields, *csv_writer);
  csv_writer->OpenOutputs();
  csv_listing.OpenInput(listing_name);
  csv_reader.Read(csv_listing, reports);
  csv_writer->CloseOutputs();
  CheckCsv(settings.tape_name + ".FIL");
  if (!settings.merge) CheckCsv(settings.tape_name + ".HED");
  return 0;
}
