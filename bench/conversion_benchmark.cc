// How fast a listing turns into a catalogue: a generated listing of file
// lines read, classified and written to real files, as a volume is.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frame/run_settings.h"
#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_line.h"
#include "listing_conversion.h"
#include "runtime/file_channel.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

constexpr int kFileLines = 200000;

// A volume's listing: its header, then file lines of the usual widths.
std::string MakeListing(const fs::path& directory) {
  fs::path name = directory / "BENCH.1";
  std::FILE* out = std::fopen(name.c_str(), "wb");
  std::fputs(
      "Volume # 1                  Weekly set          Serial no. 1A2B-3C4D\r\n"
      "Created on 03-10-93  at  06:00 AM  by    CMS 2.0\r\n"
      "Volume title: Benchmark volume\r\n\r\n",
      out);
  for (int i = 0; i < kFileLines; ++i) {
    std::fprintf(
        out, "FILE%04d.DAT  %12s  03-10-93    06:%02d %s \\DATA\\SET%03d\r\n",
        i % 10000, "1,234,567", i % 60, i % 2 ? "PM" : "AM", i % 1000);
  }
  std::fclose(out);
  return name;
}

void ConvertGeneratedListing(benchmark::State& state) {
  fs::path directory = fs::temp_directory_path() / "kestrix-bench";
  fs::create_directories(directory);
  std::string listing = MakeListing(directory);
  fs::current_path(directory);
  RunSettings settings;
  settings.TapeArg = settings.TapeName = "BENCH";
  settings.QuoteChar = "'";
  settings.SplitName = static_cast<int>(state.range(0));
  std::string line;
  ListingFields fields;
  for (auto _ : state) {
    FileChannels channels;
    CatalogueWriter writer(settings, channels);
    writer.PrepareSeparators();
    writer.OpenOutputs();
    FileChannel& input = channels[kListingChannel];
    input.OpenInput("BENCH.1");
    ConvertListing(input, writer, fields, line,
                   [](std::string_view, LineKind) {});
    input.Close();
    writer.CloseOutputs();
  }
  state.SetBytesProcessed(state.iterations() * fs::file_size(listing));
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
}
BENCHMARK(ConvertGeneratedListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

BENCHMARK_MAIN();
