// How fast a listing turns into a catalogue: a generated listing of file
// lines read by the program's listing reader into real files, as a volume
// is. Next to MB/s it reports, per file line, the user-space instructions
// (from the processor's counter, where the kernel lets us read it) and the
// time-stamp counter's cycles.
//
//   conversion_benchmark [benchmark flags]
//   conversion_benchmark --once [/S] [/M] [/C]
//
// --once converts the listing a single time, outside the benchmark loop,
// and prints its number of file lines: bench/instructions_per_line counts
// the instructions of that one conversion under callgrind, where no
// processor counter is needed.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_reader.h"
#include "runtime/input_channel.h"
#include "runtime/output_channel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define KESTRIX_HAVE_TSC 1
#endif

namespace kestrix {
namespace {

namespace fs = std::filesystem;

constexpr int kFileLines = 200000;

// The number with a comma between each group of three digits, as the
// tape program prints sizes.
std::string WithSeparators(unsigned n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// A volume's listing: its header, then file lines of the usual widths,
// their sizes from 1 to 10 columns wide, and a directory line every
// thousand files.
std::string MakeListing(const fs::path& directory) {
  fs::path name = directory / "BENCH.1";
  std::FILE* out = std::fopen(name.c_str(), "wb");
  std::fputs(
      "Volume # 1                  Weekly set          Serial no. 1A2B-3C4D\r\n"
      "Created on 03-10-93  at  06:00 AM  by    CMS 2.0\r\n"
      "Volume title: Benchmark volume\r\n\r\n",
      out);
  for (int i = 0; i < kFileLines; ++i) {
    if (i % 1000 == 0) {
      std::fprintf(out,
                   "SET%04d            <DIR>    03-10-93    06:00 AM "
                   "\\DATA\r\n",
                   i / 1000);
    }
    unsigned size = static_cast<unsigned>(i) * 7919u % 100000000u;
    std::fprintf(out,
                 "F%07d.DAT  %12s  03-10-93    %02d:%02d %s "
                 "\\DATA\\SET%04d\r\n",
                 i, WithSeparators(size).c_str(), i % 12 + 1, i % 60,
                 i % 2 ? "PM" : "AM", i / 1000);
  }
  std::fclose(out);
  return name;
}

// The processor's count of user-space instructions of this thread; not
// there in most virtual machines and where perf_event_paranoid forbids it.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ < 0) {
      why_ = std::strerror(errno);
      return;
    }
    // Opened is not enough: a virtual machine may offer the event and
    // never count.
    if (Read() == 0) {
      why_ = "the counter does not count on this machine";
      close(fd_);
      fd_ = -1;
    }
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool available() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }
  std::uint64_t Read() const {
    std::uint64_t count = 0;
    if (fd_ >= 0 && read(fd_, &count, sizeof count) != sizeof count) count = 0;
    return count;
  }

 private:
  int fd_ = -1;
  std::string why_;
};

std::uint64_t Cycles() {
#ifdef KESTRIX_HAVE_TSC
  return __rdtsc();
#else
  return 0;
#endif
}

CatalogueSettings BenchSettings(bool split, bool merge, bool csv) {
  CatalogueSettings settings;
  settings.tape_arg = settings.tape_name = "BENCH";
  settings.quote_char = "'";
  settings.split_name = split;
  settings.merge = merge;
  settings.csv = csv;
  return settings;
}

struct : ListingObserver {
} quiet;

// One volume's conversion, as the volume loop runs it, into BENCH.FIL and
// BENCH.HED in the current directory.
void ConvertOnce(const CatalogueSettings& settings, ListingFields& fields) {
  InputChannel input;
  OutputChannel catalogue, header;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, catalogue, header);
  ListingReader reader(fields, *writer);
  writer->OpenOutputs();
  input.Open("BENCH.1");
  reader.Read(input, quiet);
  writer->CloseOutputs();
  input.Close();
}

void ConvertGeneratedListing(benchmark::State& state) {
  fs::path directory = fs::temp_directory_path() / "kestrix-bench";
  fs::create_directories(directory);
  std::string listing = MakeListing(directory);
  fs::current_path(directory);
  CatalogueSettings settings =
      BenchSettings(state.range(0) == 1, false, state.range(1) == 1);
  ListingFields fields;
  static InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    std::uint64_t instructions_before = counter.Read();
    std::uint64_t cycles_before = Cycles();
    ConvertOnce(settings, fields);
    cycles += Cycles() - cycles_before;
    instructions += counter.Read() - instructions_before;
  }
  double lines = static_cast<double>(state.iterations()) * kFileLines;
  state.SetBytesProcessed(state.iterations() * fs::file_size(listing));
  if (counter.available()) {
    state.counters["instructions_per_line"] = instructions / lines;
  } else {
    state.SetLabel("instructions: " + counter.why() +
                   "; bench/instructions_per_line counts them");
  }
#ifdef KESTRIX_HAVE_TSC
  state.counters["tsc_cycles_per_line"] = cycles / lines;
#endif
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
}
BENCHMARK(ConvertGeneratedListing)
    ->ArgNames({"split", "csv"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// --once [/S] [/M] [/C]: one conversion in a fresh directory.
int ConvertOnceAndSayHowMany(int argc, char** argv) {
  bool split = false, merge = false, csv = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "/S") {
      split = true;
    } else if (option == "/M") {
      merge = true;
    } else if (option == "/C") {
      csv = true;
    } else {
      std::fprintf(stderr, "conversion_benchmark --once [/S] [/M] [/C]\n");
      return 2;
    }
  }
  fs::path directory =
      fs::temp_directory_path() / ("kestrix-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  MakeListing(directory);
  fs::current_path(directory);
  ListingFields fields;
  ConvertOnce(BenchSettings(split, merge, csv), fields);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
  std::printf("file lines: %d\n", kFileLines);
  return 0;
}

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--once") {
    return kestrix::ConvertOnceAndSayHowMany(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
