/*
 * Writes the listing of one volume of a tape image by reading the image line by line. ListVolume
 * passes a directory on to ListCapturedVolume; for a file it takes a known volume start from
 * ImageIndex, checks it, and feeds the lines from ImageLines to a Lister. The Lister counts VOLUME
 * lines and writes only while the count equals the requested number, holding the header back until
 * something needs it. Reading stops once the count passes that number, and End closes the listing.
 * Volume starts met on the way go to the index, which is saved only if no fault occurred.
 */
#include "tape_listing.h"

#include <sys/types.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "captured_listings.h"
#include "cp437_text.h"
#include "image_index.h"
#include "regular_file.h"

namespace tape {
namespace {

// Both messages belong to the listing itself, so a volume that ends in one of them still gives
// kListed.
constexpr std::string_view kEndOfTape = "Error 45: Volume not found.";
constexpr std::string_view kContinuation = "Error 61: Volume is a continuation";

// Gathers what a volume's lines say about it until EmitHeader writes it out. A volume without a
// CREATED line is listed with the date, time and mark set here.
struct Header {
  std::string info;
  std::string serial;
  std::string date = "01-01-80";
  std::string time = "12:00";
  std::string am_pm = "AM";
  std::string creator;
  std::string title;
  bool continuation = false;
};

// Up to `max` words separated by spaces; the last takes the rest.
int Words(std::string_view text, std::string_view* words, int max) {
  // The words are views into `text`. With a `max` of 2, "A  B C " gives "A" and "B C ": spaces
  // before a word are skipped, those inside or after the last one stay.
  int count = 0;
  std::size_t i = 0;
  while (count < max) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    std::size_t end = count == max - 1 ? text.size() : text.find(' ', i);
    if (end == text.npos) end = text.size();
    words[count++] = text.substr(i, end - i);
    i = end;
  }
  return count;
}

// Pads or cuts the text to exactly `width` columns.
void Column(std::string& line, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  line += text;
  line.append(width - text.size(), ' ');
}

// The number with a comma between each group of three digits.
std::string WithSeparators(std::uint64_t n) {
  // The digits are laid down from the end of the buffer, lowest first. The largest 64-bit number
  // takes 20 digits and 6 commas, so it fits.
  char digits[32];
  char* end = digits + sizeof digits;
  char* at = end;
  int in_group = 0;
  do {
    if (in_group++ == 3) {
      *--at = ',';
      // Counts the digit about to be written, the first of the new group: 1234567 becomes
      // 1,234,567, with no comma in front of a full leading group.
      in_group = 1;
    }
    *--at = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  return std::string(at, end);
}

// Matches one character a call, case and all. A * accepts whatever is left, so pattern characters
// after it are not looked at, while a ? needs a character to stand for: "A?" does not match "A".
bool MatchPart(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') return true;
  if (text.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != text[0]) return false;
  return MatchPart(pattern.substr(1), text.substr(1));
}

// Splits at the first dot: "A.B.C" gives "A" and "B.C". A name without a dot has an empty
// extension. Both results are views into `name`.
void SplitName(std::string_view name, std::string_view& base,
               std::string_view& extension) {
  std::size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == name.npos ? std::string_view() : name.substr(dot + 1);
}

// Turns image lines into listing lines, keeping the state of the volume being read. It holds the
// request by reference, so the request must outlive it.
class Lister {
 public:
  Lister(const ListingRequest& request, std::FILE* out)
      : request_(request),
        out_(out),
        match_all_(request.pattern == "*.*" || request.pattern == "*") {}

  // One line of the image; false when it is not understood.
  bool Take(std::string_view line, std::string& why);
  // Whether the image has been read past the volume asked for.
  bool Past() const { return volume_ > request_.volume; }
  // The volumes begun so far.
  int volume() const { return volume_; }
  // Reading goes on from the start of the volume after `volumes`.
  void StartAfter(int volumes) { volume_ = volumes; }
  void End();

 private:
  bool Listing() const { return volume_ == request_.volume; }
  void Emit(std::string_view bytes) {
#ifdef _WIN32
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
#else
    // Skips the stream's lock on each call, so no other thread may use `out_` meanwhile. Write
    // errors are not reported here; main finds them with fflush and ferror.
    fwrite_unlocked(bytes.data(), 1, bytes.size(), out_);
#endif
  }
  void EmitLine(std::string_view text) {
    Emit(text);
    Emit("\r\n");
  }
  void EmitHeader();
  void EmitDirectory(std::string_view words_after_dir);
  bool EmitFile(std::string_view words_after_file, std::string& why);
  void EndVolume();

  const ListingRequest& request_;
  std::FILE* out_;
  const bool match_all_;
  // Stays 0 until the first VOLUME line; main refuses volume numbers below 1, so nothing is listed
  // before that line.
  int volume_ = 0;
  Header header_;
  bool header_done_ = false;
  bool verbatim_ = false;
  // Starts true because files before any DIR line are in the root, which is listed with or without
  // /s.
  bool in_selected_directory_ = true;
  std::string directory_ = "\\";
  std::uint64_t files_ = 0;
  std::uint64_t bytes_ = 0;
  // Scratch for the line being built, kept as a member so that its memory is reused from file to
  // file.
  std::string line_;
};

bool Lister::Take(std::string_view line, std::string& why) {
  if (line.empty() || line[0] == '#') return true;
  std::string_view words[6];
  std::string_view keyword = line.substr(0, line.find(' '));
  // Just one space after the keyword is dropped, so a verbatim line keeps any further indentation.
  std::string_view rest =
      keyword.size() < line.size() ? line.substr(keyword.size() + 1) : "";
  if (keyword == "VOLUME") {
    // Must come before the count goes up and the totals are cleared: the summary belongs to the
    // volume that ends here.
    EndVolume();
    ++volume_;
    header_ = Header();
    header_done_ = verbatim_ = false;
    directory_ = "\\";
    in_selected_directory_ = true;
    files_ = bytes_ = 0;
    return true;
  }
  if (volume_ == 0) {
    why = "a volume must start with VOLUME";
    return false;
  }
  // The image is UTF-8; the listing is in the DOS code page, one byte a
  // character, so that its columns stay where the catalogue reads them.
  std::string cp437;
  // `rest` becomes a view into `cp437`, which is therefore declared outside this block and lives
  // until Take returns.
  if (Listing() &&
      (keyword == "FILE" || keyword == "DIR" || keyword == "INFO" ||
       keyword == "SERIAL" || keyword == "BY" || keyword == "TITLE")) {
    cp437 = Cp437FromUtf8(rest);
    rest = cp437;
  }
  if (keyword == "FILE") return EmitFile(rest, why);
  if (keyword == "DIR") {
    if (Words(rest, words, 1) != 1) {
      why = "DIR needs a path";
      return false;
    }
    EmitDirectory(rest);
  } else if (keyword == "|" || keyword == "|x") {
    // From here to the next VOLUME line, EmitFile, EmitDirectory and EndVolume write nothing of
    // their own.
    verbatim_ = true;
    if (!Listing()) return true;
    if (keyword == "|") return EmitLine(rest), true;
    std::string bytes;
    std::string digits;
    // Spaces are dropped wherever they stand, so "41 00" and "4100" give the same two bytes.
    for (char c : rest) {
      if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
      bytes += static_cast<char>(
          std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
    }
    // The check comes after the conversion but before Emit, so a line with an odd digit count or a
    // stray character writes none of its bytes.
    if (digits.size() % 2 != 0 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != digits.npos) {
      why = "bad hexadecimal bytes";
      return false;
    }
    Emit(bytes);
  } else if (keyword == "INFO") {
    header_.info = rest;
  } else if (keyword == "SERIAL") {
    header_.serial = rest;
  } else if (keyword == "BY") {
    header_.creator = rest;
  } else if (keyword == "TITLE") {
    header_.title = rest;
  } else if (keyword == "CONTINUATION") {
    header_.continuation = true;
  } else if (keyword == "DELAY") {
    if (Listing()) {
      // Pushes out what is written so far, which would otherwise sit in the buffer during the
      // pause. Text that is not a number counts as 0 seconds.
      std::fflush(out_);
      std::this_thread::sleep_for(
          std::chrono::seconds(std::atoi(std::string(rest).c_str())));
    }
  } else if (keyword == "CREATED") {
    if (Words(rest, words, 3) != 3) {
      why = "CREATED needs a date, a time and AM or PM";
      return false;
    }
    header_.date = words[0];
    header_.time = words[1];
    header_.am_pm = words[2];
  } else {
    why = "not understood: " + std::string(line);
    return false;
  }
  return true;
}

// Called ahead of each directory or file line and again at the volume's end, and writes once a
// volume. INFO, TITLE and similar lines that come after the first such call no longer show.
void Lister::EmitHeader() {
  if (header_done_) return;
  header_done_ = true;
  if (!Listing()) return;
  line_ = "Volume # ";
  Column(line_, std::to_string(volume_), 19);
  Column(line_, header_.info, 19);
  Column(line_, " Serial no. ", 12);
  line_ += header_.serial;
  EmitLine(line_);
  line_ = "Created on ";
  Column(line_, header_.date, 10);
  Column(line_, "at", 4);
  Column(line_, header_.time, 5);
  line_ += ' ';
  Column(line_, header_.am_pm, 2);
  Column(line_, "  by", 8);
  line_ += header_.creator;
  EmitLine(line_);
  if (header_.continuation) return;
  EmitLine("Volume title: " + header_.title);
  EmitLine("");
}

void Lister::EmitDirectory(std::string_view words_after_dir) {
  std::string_view words[4];
  int count = Words(words_after_dir, words, 4);
  // Noted even for volumes and directories that are not listed, as the FILE lines that follow
  // depend on it. The copy is needed because the line's buffer is reused.
  directory_ = words[0];
  // Without /s only the root directory is listed.
  in_selected_directory_ = request_.subdirectories || directory_ == "\\";
  if (!Listing() || verbatim_ || directory_ == "\\" ||
      !in_selected_directory_) {
    return;
  }
  EmitHeader();
  std::string_view name = directory_;
  name = name.substr(name.rfind('\\') + 1);
  line_.clear();
  Column(line_, name, 19);
  line_ += "<DIR>";
  if (count == 4) {
    Column(line_, "", 4);
    Column(line_, words[1], 12);
    Column(line_, words[2], 6);
    line_ += words[3];
    line_ += ' ';
    // For \DOS\UTIL the parent is \DOS. For \DOS the last backslash is at 0, and the minimum of 1
    // keeps the root's own backslash.
    std::string_view parent =
        std::string_view(directory_)
            .substr(0, std::max<std::size_t>(1, directory_.rfind('\\')));
    line_ += parent;
  }
  EmitLine(line_);
}

bool Lister::EmitFile(std::string_view words_after_file, std::string& why) {
  std::string_view words[5];
  if (Words(words_after_file, words, 5) != 5) {
    why = "FILE needs a name, size, date, time and AM or PM";
    return false;
  }
  // Files passed over here or by the pattern are not counted, and their sizes are not checked; the
  // number of words is checked in every volume read.
  if (!Listing() || verbatim_ || !in_selected_directory_) return true;
  std::string_view name = words[0];
  if (!match_all_ && !MatchesPattern(request_.pattern, std::string(name))) {
    return true;
  }
  std::string_view size_text = words[1];
  std::uint64_t size = 0;
  // Thirteen digits are far below the 64-bit limit. For other text the loop below may wrap around,
  // but that value is dropped when `number` is false.
  bool number = !size_text.empty() && size_text.size() <= 13;
  for (char c : size_text) {
    number = number && c >= '0' && c <= '9';
    size = size * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!number) {
    why = "FILE size is not a number of up to 13 digits: " +
          std::string(size_text);
    return false;
  }
  EmitHeader();
  line_.clear();
  Column(line_, name, 12);
  line_ += ' ';
  // The size column is 13 wide: sizes that do not fit with separators are
  // written without them.
  std::string size_column = WithSeparators(size);
  // 9,999,999,999 fills the 13 columns exactly; 12,345,678,901 would take 14 and is written as
  // 12345678901 after two spaces.
  if (size_column.size() > 13) size_column = std::to_string(size);
  if (size_column.size() < 13) line_.append(13 - size_column.size(), ' ');
  line_ += size_column;
  line_ += "  ";
  Column(line_, words[2], 8);
  line_ += "    ";
  Column(line_, words[3], 5);
  line_ += ' ';
  Column(line_, words[4], 2);
  line_ += ' ';
  line_ += directory_;
  line_ += "\r\n";
  Emit(line_);
  ++files_;
  bytes_ += size;
  return true;
}

void Lister::EndVolume() {
  if (!Listing() || verbatim_) return;
  // A volume without listed files has had no header yet, so it gets one here, followed by a
  // summary of 0 files.
  EmitHeader();
  if (header_.continuation) {
    EmitLine(kContinuation);
    return;
  }
  EmitLine("");
  EmitLine("   " + std::to_string(files_) + " file(s)   " +
           WithSeparators(bytes_) + " bytes");
}

void Lister::End() {
  // The image's last volume has no VOLUME line after it to close it. If reading stopped past the
  // requested volume, this writes nothing, as the summary is already out.
  EndVolume();
  if (volume_ < request_.volume) EmitLine(kEndOfTape);
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  // Without a dot the pattern is held against the whole name, dot included: "COMMAND*" matches
  // COMMAND.COM, "COMMAND" does not.
  if (pattern.find('.') == std::string::npos) return MatchPart(pattern, name);
  std::string_view pattern_base, pattern_extension, base, extension;
  SplitName(pattern, pattern_base, pattern_extension);
  SplitName(name, base, extension);
  return MatchPart(pattern_base, base) &&
         MatchPart(pattern_extension, extension);
}

namespace {

// No listing line is nearly this long: a longer line of an image means a
// file that is no tape image (a disk image, a device that never ends).
constexpr std::size_t kLongestLine = 1 << 16;

// The lines of an image, each without its line feed, read through a buffer
// of a bounded size whatever the file holds.
class ImageLines {
 public:
  enum Got { kLine, kEnd, kTooLong, kError };

  // Room for an unfinished line of the greatest length and as much again, so that fread in Next is
  // never asked for 0 bytes and a 0 from it means the end or an error.
  explicit ImageLines(std::FILE* in) : in_(in), buffer_(2 * kLongestLine + 2) {}

  // The next line in `line`, valid until the next call.
  Got Next(std::string_view& line) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      std::size_t left = end_ - start_;
      const void* feed = std::memchr(begin, '\n', left);
      if (feed != nullptr) {
        std::size_t length =
            static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
        if (length > kLongestLine) return kTooLong;
        line = std::string_view(begin, length);
        start_ += length + 1;
        offset_ += length + 1;
        return kLine;
      }
      if (left > kLongestLine) return kTooLong;
      // A last line without a line feed is still handed out; the call after it finds nothing left
      // and gives kEnd.
      if (at_end_) {
        if (left == 0) return kEnd;
        line = std::string_view(begin, left);
        start_ = end_;
        offset_ += left;
        return kLine;
      }
      // Moves the unfinished line to the front to make room, which is why views from earlier calls
      // stop being valid.
      std::memmove(buffer_.data(), begin, left);
      start_ = 0;
      end_ = left;
      std::size_t got =
          std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
      end_ += got;
      if (got == 0) {
        if (std::ferror(in_)) return kError;
        at_end_ = true;
      }
    }
  }

  // Where the next line starts in the file.
  std::uint64_t offset() const { return offset_; }

  // Goes on from that offset of the file.
  bool SeekTo(std::uint64_t offset) {
#ifdef _WIN32
    bool sought = _fseeki64(in_, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    bool sought = fseeko(in_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    // Buffered bytes belong to the old position and must go, as must the end mark, or Next would
    // carry on from them.
    start_ = end_ = 0;
    at_end_ = false;
    offset_ = offset;
    return sought;
  }

 private:
  std::FILE* in_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;
  std::uint64_t offset_ = 0;
  bool at_end_ = false;
};

// Whether a VOLUME line starts at the offset, right after a line end: a
// volume start the index gives is used only when it still is one.
bool VolumeStartsAt(std::FILE* in, std::uint64_t offset) {
  // Reading begins one byte early: an empty first line proves that this byte is a line feed. The
  // offset must be above 0, and the file is left at another position, so ListVolume seeks again.
  ImageLines lines(in);
  std::string_view line;
  if (!lines.SeekTo(offset - 1) || lines.Next(line) != ImageLines::kLine ||
      !line.empty() || lines.Next(line) != ImageLines::kLine) {
    return false;
  }
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.substr(0, line.find(' ')) == "VOLUME";
}

}  // namespace

ListResult ListVolume(const ListingRequest& request, std::FILE* out,
                      std::string& error) {
  std::error_code failure;
  // With an error code the test does not throw; a path that cannot be examined counts as no
  // directory and goes on to OpenRegularFile.
  if (std::filesystem::is_directory(request.image, failure)) {
    return ListCapturedVolume(request.image, request.volume, out, error);
  }
  ImageStamp stamp;
  std::string why;
  std::FILE* in = OpenRegularFile(request.image.c_str(), why, &stamp);
  if (in == nullptr) {
    error = "cannot read the tape image " + request.image + ": " + why;
    return ListResult::kNoTape;
  }
  // As a drive winds only as far as the volume asked for, the image is
  // read only up to the end of that volume, and from the nearest volume
  // before it whose start is known.
  ImageIndex index(request.image, stamp);
  VolumeStart start = index.Nearest(request.volume);
  if (start.offset > 0 && !VolumeStartsAt(in, start.offset)) {
    index.Forget(start.volume);
    start = VolumeStart();
  }
  Lister lister(request, out);
  // One less than the start's number, because the VOLUME line at that offset is read again and
  // raises the count.
  lister.StartAfter(start.volume - 1);
  ImageLines lines(in);
  // Counts from the top of the file even when reading starts further on, so that messages give the
  // image's real line numbers.
  std::uint64_t number = start.lines_before;
  ListResult result = ListResult::kListed;
  if (!lines.SeekTo(start.offset)) {
    error = "cannot read the tape image " + request.image + ": " +
            std::strerror(errno);
    result = ListResult::kNoTape;
  }
  std::string_view line;
  while (result == ListResult::kListed && !lister.Past()) {
    // Taken before Next, which moves the offset on to the following line.
    std::uint64_t line_offset = lines.offset();
    ImageLines::Got got = lines.Next(line);
    if (got == ImageLines::kEnd) break;
    if (got == ImageLines::kError) {
      error = "cannot read the tape image " + request.image + ": " +
              std::strerror(errno);
      result = number == 0 ? ListResult::kNoTape : ListResult::kDamaged;
      break;
    }
    ++number;
    if (got == ImageLines::kTooLong) {
      error = "no tape in the drive: " + request.image + ":" +
              std::to_string(number) + ": a line longer than " +
              std::to_string(kLongestLine) + " bytes: not a tape image";
      result = ListResult::kNoTape;
      break;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    int volume_before = lister.volume();
    if (!lister.Take(line, why)) {
      error = request.image + ":" + std::to_string(number) + ": " + why;
      result = ListResult::kDamaged;
    } else if (lister.volume() != volume_before) {
      // The VOLUME line that ends the requested volume is learned too, so the next volume's start
      // is then known. `number` already includes this line, hence the minus 1.
      index.Learn({lister.volume(), line_offset, number - 1});
    }
  }
  std::fclose(in);
  // After a fault the listing stays cut short, with no summary or end-of-tape message to make it
  // look complete.
  if (result == ListResult::kListed) {
    lister.End();
    index.Save();
  }
  return result;
}

}  // namespace tape
