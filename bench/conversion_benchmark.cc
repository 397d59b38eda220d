// How fast a listing turns into a catalogue: a generated listing of file
// lines read by the program's listing reader into real files, as a volume
// is. Next to MB/s it reports, per file line, the user-space instructions
// (from the processor's counter, where the kernel lets us read it) and the
// time-stamp counter's cycles.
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
#include <string>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_reader.h"
#include "runtime/file_channel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define KESTRIX_HAVE_TSC 1
#endif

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

void ConvertGeneratedListing(benchmark::State& state) {
  fs::path directory = fs::temp_directory_path() / "kestrix-bench";
  fs::create_directories(directory);
  std::string listing = MakeListing(directory);
  fs::current_path(directory);
  CatalogueSettings settings;
  settings.TapeArg = settings.TapeName = "BENCH";
  settings.QuoteChar = "'";
  settings.SplitName = static_cast<int>(state.range(0));
  ListingFields fields;
  struct : ListingObserver {
  } observer;
  static InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    FileChannel input, catalogue, header;
    CatalogueWriter writer(settings, catalogue, header);
    ListingReader reader(fields, writer);
    writer.OpenOutputs();
    input.OpenInput("BENCH.1");
    std::uint64_t instructions_before = counter.Read();
    std::uint64_t cycles_before = Cycles();
    reader.Read(input, observer);
    writer.CloseOutputs();
    cycles += Cycles() - cycles_before;
    instructions += counter.Read() - instructions_before;
    input.Close();
  }
  double lines = static_cast<double>(state.iterations()) * kFileLines;
  state.SetBytesProcessed(state.iterations() * fs::file_size(listing));
  if (counter.available()) {
    state.counters["instructions_per_line"] = instructions / lines;
  } else {
    state.SetLabel("instructions: " + counter.why());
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
BENCHMARK(ConvertGeneratedListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

BENCHMARK_MAIN();
