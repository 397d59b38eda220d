// Whole runs of the program in a scratch directory: fake tape programs,
// and what a run leaves (the rows of its transcript, its files).
#ifndef KESTRIX_TESTS_SUPPORT_WHOLE_RUN_H_
#define KESTRIX_TESTS_SUPPORT_WHOLE_RUN_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"

namespace kestrix {

// Runs the built kestrix with `arguments` in the current directory, on the
// tape image tape.img: TAPE=tape.img comes before the entries of
// `options`, so one of them may name another image.
ChildResult Kestrix(const std::vector<std::string>& arguments,
                    ChildOptions options = {});

// Options that run `prepare` in the child just before the program starts.
ChildOptions BeforeExec(std::function<void()> prepare);

// Runs the stand-in Tape program's Search of one volume of `image`; by
// default as the catalogue program runs it ("*.*" /p /s).
ChildResult Search(const std::string& image, int volume,
                   const std::string& pattern = "*.*",
                   const std::string& subdirectories = "/s");

// The lines of a listing, each without its CR LF; a test fails if the
// last one lacks it.
std::vector<std::string> ListingLines(const std::string& bytes);

// A tape image of `volumes` volumes of `files` files each, all in \DATA;
// the last volume takes `delay` seconds to list. Volume v is "Set v",
// titled "Volume v"; its file f is Ff.DAT of f * 1000 bytes.
std::string TapeImage(int volumes, int files, int delay = 0);
// The catalogue records a plain run writes for TapeImage(volumes, files).
std::string TapeRecords(int volumes, int files);
// The header records a plain run writes for TapeImage(volumes, ...).
std::string TapeHeaders(int volumes);

// A tape image of `volumes` volumes of `files` files each, untitled, in
// the root directory: file f of each is Ff.DAT of one byte, numbered from
// 0. Its listings are short beside its catalogue.
std::string SmallFilesImage(int volumes, int files);

// The six rows of the banner as the transcript shows them.
extern const std::string kBannerRows[6];

// The screen of a run: the banner, then `rows` from row 7 on, 25 in all.
std::vector<std::string> RunScreen(std::vector<std::string> rows);

// A status line with its outcome at column 25.
std::string StatusRow(int volume, const std::string& outcome);

// Writes bin/Tape in the current directory: a shell script with `body`.
void WriteFakeTape(const std::string& body);

// Puts the fake tape program as bin/Tape (Tape.exe on Windows) in the
// current directory, to take the steps given (tests/support/fake_tape.cc);
// its runs need FakeTapeEnvironment(). Under another name it stands for
// some other program that takes the same steps.
void WriteNativeFakeTape(const std::vector<std::string>& steps,
                         const std::string& program = "Tape");
// The environment entry that hands the fake tape program its steps.
std::string FakeTapeEnvironment();

// Options for a run on the tape image tape.img with bin/ of the scratch
// directory first on PATH, so that a fake Tape there is the one started
// (and a native one finds its steps).
ChildOptions InScratch(const ScratchDir& scratch, ChildOptions options = {});

// The files a run left, less the tape image and bin/.
std::map<std::string, std::string> FilesLeft(const ScratchDir& scratch);

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_WHOLE_RUN_H_
