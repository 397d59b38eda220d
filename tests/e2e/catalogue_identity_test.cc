// Whole runs whose catalogues must be, byte for byte, what the plain
// reference writer makes of the same listings: the sample tape, a long
// listing and a listing of odd bytes, for the switch sets users run. And a
// listing of endless zero bytes that Ctrl-C must still stop.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "reference_catalogue.h"
#include "scratch_dir.h"
#include "whole_run.h"

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// The listings the stand-in Tape program writes for the tape image, volume
// after volume, up to the one that reports the end of the tape.
std::vector<std::string> Listings(const std::string& image) {
  std::vector<std::string> listings;
  for (int v = 1; v < 100; ++v) {
    ChildResult search = Search(image, v);
    EXPECT_EQ(search.status, 0) << search.err;
    if (search.status != 0) break;
    listings.push_back(search.out);
    if (search.out.find("Error 45: Volume not found.") != std::string::npos) {
      break;
    }
  }
  return listings;
}

struct Switches {
  std::vector<std::string> arguments;
  ReferenceSwitches reference;
};

const Switches kSwitchSets[] = {
    {{}, {"T", "", false, false}},
    {{"/S"}, {"T", "", false, true}},
    {{"/M"}, {"T", "", true, false}},
    {{"/D'"}, {"T", "'", false, false}},
    {{"/M", "/S", "/D\""}, {"T", "\"", true, true}},
    {{"/C"}, {"T", "", false, false, true}},
    {{"/C", "/M", "/S"}, {"T", "", true, true, true}},
};

// Runs kestrix with each switch set on a Tape program that writes these
// listings, and compares its files with the reference writer's.
void ExpectCataloguesAsReference(const ScratchDir& scratch,
                                 const std::vector<std::string>& listings) {
  std::vector<std::string> steps;
  for (std::size_t v = 0; v < listings.size(); ++v) {
    std::string volume = std::to_string(v + 1);
    fs::path listing = fs::path(scratch.path()) / ("listing." + volume);
    WriteFile(listing.string(), listings[v]);
    steps.push_back("/v=" + volume + " file " + listing.string());
  }
  WriteNativeFakeTape(steps);
  ChildOptions options = InScratch(scratch);
  for (const Switches& set : kSwitchSets) {
    std::vector<std::string> argv = {BinDir() + "/kestrix", "T"};
    argv.insert(argv.end(), set.arguments.begin(), set.arguments.end());
    ChildResult run = RunChild(argv, options);
    std::string what = "switches:";
    for (const std::string& a : set.arguments) what += " " + a;
    ASSERT_EQ(run.status, 0) << what;
    ReferenceFiles expected = ReferenceCatalogue(listings, set.reference);
    // Compared as booleans: a long catalogue's difference is no use printed.
    std::string fil = ReadFile("T.FIL");
    EXPECT_EQ(fil.size(), expected.fil.size()) << what;
    EXPECT_TRUE(fil == expected.fil) << what;
    EXPECT_EQ(fs::exists("T.HED"), !set.reference.merge) << what;
    if (!set.reference.merge) {
      EXPECT_EQ(ReadFile("T.HED"), expected.hed) << what;
    }
    fs::remove("T.FIL");
    fs::remove("T.HED");
  }
}

TEST(CatalogueIdentityTest, SampleTape) {
  ScratchDir scratch;
  ExpectCataloguesAsReference(
      scratch,
      Listings(std::string(KESTRIX_SOURCE_DIR) + "/sample/SAMPLE.TAP"));
}

// Builds under the sanitizers run ten times fewer lines.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLongListingLines = 100000;
#else
constexpr int kLongListingLines = 1000000;
#endif

TEST(CatalogueIdentityTest, LongListing) {
  ScratchDir scratch;
  std::string listing =
      "Volume # 1                  Long                Serial no. 1-2\r\n"
      "Created on 03-10-93  at  06:00 AM  by    CMS\r\n"
      "Volume title: Long volume\r\n\r\n";
  listing.reserve(kLongListingLines * 64);
  char line[96];
  for (int i = 0; i < kLongListingLines; ++i) {
    if (i % 1000 == 0) {
      std::snprintf(
          line, sizeof line,
          "SET%04d            <DIR>    03-10-93    06:00 AM \\DATA\r\n",
          i / 1000);
      listing += line;
    }
    std::snprintf(
        line, sizeof line,
        "F%07d.DAT  %13s  03-10-93    %02d:%02d %s \\DATA\\SET%04d\r\n", i,
        std::to_string(i * 7919LL % 100000000).c_str(), i % 12 + 1, i % 60,
        i % 2 ? "PM" : "AM", i / 1000);
    listing += line;
  }
  ExpectCataloguesAsReference(scratch,
                              {listing, "Error 45: Volume not found.\r\n"});
}

// Every byte rule at once: zero bytes, Ctrl-Z, a lone LF, a bare CR, bytes
// above 127, a title that changes, a continuation volume, a title with no
// Volume line before it.
TEST(CatalogueIdentityTest, OddByteListing) {
  ScratchDir scratch;
  const std::string file = "  03-10-93    06:00 PM ";
  WriteFile(
      "odd.img",
      "VOLUME\n"
      "| Volume # 1                  Caf\x82 set           Serial no. 12-34\n"
      "| Created on 03-10-93  at  06:00 AM  by    CMS\n"
      "| Volume title: First \xb0\xb1\xb2 title\n"
      "|x 00 00 0D 0A\n"
      "| NUL\x01NAME.DAT            12" +
          file +
          "\\DOS\n"
          "|x 41 00 42 2E 44 41 54 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
          "20 20 20 20 33 34 20 20 30 33 2D 31 30 2D 39 33 20 20 20 20 30 36 "
          "3A 30 30 20 41 4D 20 5C 4C 46 0A 49 4E 0D\n"
          "| \x9a"
          "BERALL.TXT          1,000" +
          file +
          "\\\xc9\xcd\xbb\n"
          "| Volume title: Second title\n"
          "| LAST.DAT               000" +
          file +
          "\\\n"
          "|x 1A\n"
          "| HIDDEN.DAT               1" +
          file +
          "\\\n"
          "VOLUME\n"
          "| C1.DAT                   5" +
          file +
          "\\\n"
          "| Error 61: Volume is a continuation\n"
          "| C2.DAT                   6" +
          file +
          "\\\n"
          "VOLUME\n"
          "| Volume title: No volume line\n"
          "| D1.DAT                   7" +
          file + "\\END\n");
  ExpectCataloguesAsReference(scratch, Listings(scratch.path() + "/odd.img"));
}

#ifndef _WIN32
// (A sparse listing and Ctrl-C as a signal are POSIX's to stage.)

// A listing that is one run of zero bytes, many gigabytes long, as a sparse
// file: Ctrl-C while it is read ends the run at once, by the signal, with
// the records of the volume before it kept.
TEST(CatalogueIdentityTest, InterruptInALongRunOfZeroBytes) {
  ScratchDir scratch;
  fs::create_directory("bin");
  WriteFile("v1",
            "Volume # 1                  Set 1\r\n"
            "Volume title: One\r\n"
            "A.DAT                    1  03-10-93    06:00 AM \\\r\n");
  WriteFile("bin/Tape",
            "#!/bin/sh\n"
            "case \"$5\" in\n"
            "  /v=1) cat v1 ;;\n"
            "  *) truncate -s 1T /dev/stdout; touch listed ;;\n"
            "esac\n");
  fs::permissions("bin/Tape", fs::perms::owner_all);
  ChildOptions options;
  options.path = scratch.path() + "/bin:/usr/bin:/bin";
  Child kestrix({BinDir() + "/kestrix", "T"}, options);
  // Once the sparse listing stands, the run is reading it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists("listed") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists("listed"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto sent = std::chrono::steady_clock::now();
  kill(kestrix.pid(), SIGINT);
  ChildResult result = kestrix.Wait();
  auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(ReadFile("T.FIL"), "T,1,\\,A.DAT,03-10-93  ,06:00,AM,1\r\n");
  EXPECT_EQ(ReadFile("T.HED"), "T,1,Set 1,,,,,,One\r\n");
}

#endif

}  // namespace
}  // namespace kestrix
