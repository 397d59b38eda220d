/*
 * Sets up whole runs of the program in the current directory, which the tests make with a
 * ScratchDir, and builds what such a run should leave. A test writes tape.img from an image maker,
 * may put a fake Tape under bin/, and starts the program through Kestrix(), with the options of
 * InScratch() when that fake has to come first on PATH. TapeImage() and the makers of expected
 * records and headers spell out the same dates, titles and sizes, so a change to one needs the
 * same change in the others.
 */
#include "whole_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace kestrix {

ChildResult Kestrix(const std::vector<std::string>& arguments,
                    ChildOptions options) {
  std::vector<std::string> argv = {BinDir() + "/kestrix"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  options.environment.insert(options.environment.begin(), "TAPE=tape.img");
  return RunChild(argv, options);
}

ChildOptions BeforeExec(std::function<void()> prepare) {
  ChildOptions options;
  options.before_exec = std::move(prepare);
  return options;
}

ChildResult Search(const std::string& image, int volume,
                   const std::string& pattern,
                   const std::string& subdirectories) {
  ChildOptions options;
  options.environment = {"TAPE=" + image};
  return RunChild({"Tape", "Search", pattern, "/p", subdirectories,
                   "/v=" + std::to_string(volume)},
                  options);
}

std::vector<std::string> ListingLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != bytes.npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // After the loop `start` stands just past the last CR LF found. For "a", CR LF, "b" that is 3 of
  // 4 bytes: the check fails, and "b" is missing from the lines returned. Empty input passes and
  // gives no lines.
  EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
  return lines;
}

std::string TapeImage(int volumes, int files, int delay) {
  std::string image;
  for (int v = 1; v <= volumes; ++v) {
    image += "VOLUME\nINFO Set " + std::to_string(v) +
             "\nSERIAL 12-34\nCREATED 03-10-93 06:00 AM\nTITLE Volume " +
             std::to_string(v) + "\nDIR \\DATA\n";
    if (v == volumes && delay > 0) {
      image += "DELAY " + std::to_string(delay) + "\n";
    }
    for (int f = 1; f <= files; ++f) {
      image += "FILE F" + std::to_string(f) + ".DAT " +
               std::to_string(f * 1000) + " 03-10-93 06:00 PM\n";
    }
  }
  return image;
}

std::string SmallFilesImage(int volumes, int files) {
  std::string image;
  for (int v = 0; v < volumes; ++v) {
    image += "VOLUME\n";
    for (int f = 0; f < files; ++f) {
      image += "FILE F" + std::to_string(f) + ".DAT 1 01-01-90 01:00 AM\n";
    }
  }
  return image;
}

// The first field is a fixed T, so these records fit only a run whose tape argument is shown as T.
std::string TapeRecords(int volumes, int files) {
  std::string records;
  for (int v = 1; v <= volumes; ++v) {
    for (int f = 1; f <= files; ++f) {
      records += "T," + std::to_string(v) + ",\\DATA,F" + std::to_string(f) +
                 ".DAT,03-10-93  ,06:00,PM," + std::to_string(f * 1000) +
                 "\r\n";
    }
  }
  return records;
}

// The serial 12-34 of TapeImage() appears here without its hyphen, as 1234.
std::string TapeHeaders(int volumes) {
  std::string headers;
  for (int v = 1; v <= volumes; ++v) {
    headers += "T," + std::to_string(v) + ",Set " + std::to_string(v) +
               ",1234,03-10-93  ,06:00,AM,,Volume " + std::to_string(v) +
               "\r\n";
  }
  return headers;
}

const std::string kBannerRows[6] = {
    std::string(20, ' ') + " ╔═════════════════════════════════╗",
    std::string(20, ' ') + " ║ Kestrix Ver 1.1a Tape Catalogue ║",
    std::string(20, ' ') + " ║    for Colorado Tape Backup     ║",
    std::string(20, ' ') + " ║        February 14, 1994        ║",
    std::string(20, ' ') + " ╚═════════════════════════════════╝",
    "",
};

std::vector<std::string> RunScreen(std::vector<std::string> rows) {
  std::vector<std::string> screen(kBannerRows, kBannerRows + 6);
  screen.insert(screen.end(), rows.begin(), rows.end());
  // Fills up with empty rows, but also cuts: 19 rows fit below the banner, and further ones are
  // dropped.
  screen.resize(25);
  return screen;
}

std::string StatusRow(int volume, const std::string& outcome) {
  std::string status = " Working on Volume " + std::to_string(volume);
  // " Working on Volume 1" has 20 characters, so 4 spaces follow. The number may take at most five
  // characters: with six, the unsigned subtraction would wrap round.
  return status + std::string(24 - status.size(), ' ') + outcome;
}

void WriteFakeTape(const std::string& body) {
  namespace fs = std::filesystem;
  // Has to come first, since WriteFile() makes no directory and reports no failure.
  fs::create_directories("bin");
  WriteFile("bin/Tape", "#!/bin/sh\n" + body + "\n");
  // A newly written file is not executable, and the script could not be started without this.
  fs::permissions("bin/Tape", fs::perms::owner_all);
}

void WriteNativeFakeTape(const std::vector<std::string>& steps,
                         const std::string& program) {
  namespace fs = std::filesystem;
  fs::create_directories("bin");
#ifdef _WIN32
  const std::string extension = ".exe";
#else
  const std::string extension;
#endif
  fs::copy_file(BinDir() + "/fake_tape" + extension,
                fs::path("bin") / (program + extension),
                fs::copy_options::overwrite_existing);
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  // The name is the same whatever `program` is, so all fakes in one bin/ share the steps of the
  // latest call.
  WriteFile("bin/Tape.steps", text);
}

std::string FakeTapeEnvironment() {
  namespace fs = std::filesystem;
  // An absolute path, fixed at the time of the call: the scratch directory must already be
  // current.
  return "FAKE_TAPE_STEPS=" +
         (fs::current_path() / "bin" / "Tape.steps").string();
}

ChildOptions InScratch(const ScratchDir& scratch, ChildOptions options) {
  options.environment.insert(options.environment.begin(), "TAPE=tape.img");
  // Goes after the caller's entries, unlike TAPE above, which goes before them.
  options.environment.push_back(FakeTapeEnvironment());
#ifdef _WIN32
  options.path = scratch.path() + "\\bin;" + BinDir();
#else
  // Replaces any path the caller set. BinDir() comes after bin/, so its programs are found only
  // where bin/ has none of that name.
  options.path = scratch.path() + "/bin:" + BinDir() + ":/usr/bin:/bin";
#endif
  return options;
}

std::map<std::string, std::string> FilesLeft(const ScratchDir& scratch) {
  std::map<std::string, std::string> files = scratch.Files();
  files.erase("tape.img");
  files.erase("bin");
  return files;
}

}  // namespace kestrix
