#include "listing/catalogue_writer.h"

#include <charconv>
#include <cstring>

#include "runtime/file_channel.h"

namespace kestrix {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";

// An empty piece may have no data at all, which memcpy must not be given.
inline char* Put(char* out, std::string_view piece) {
  if (piece.empty()) return out;
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

}  // namespace

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  return {q, q + "," + q, q + ",", "," + q};
}

void CatalogueWriter::OpenOutputs() {
  // The lock on the catalogue file keeps a second run with the same tape
  // name from writing into this one's files.
  channels_[kCatalogueChannel].OpenOutput(settings_.TapeName + ".FIL",
                                          FileChannel::Lock::kExclusive);
  if (settings_.Merge == 0) {
    channels_[kHeaderChannel].OpenOutput(settings_.TapeName + ".HED");
  }
}

void CatalogueWriter::OnTitleLine(const ListingFields& f) {
  const Separators& s = separators_;
  std::string& r = header_record_;
  r.clear();
  prefix_valid_ = false;
  r += s.QuoteMark;
  r += settings_.TapeArg;
  r += s.QuoteComma;
  r += f.VolNumber;
  r += s.CommaQuote;
  r += f.VolInfo;
  r += s.QuoteComma;
  r += f.VolDigits;
  r += s.CommaQuote;
  r += f.CreatedDate;
  r += s.FieldJoin;
  r += f.CreatedTime;
  r += s.FieldJoin;
  r += f.CreatedAmPm;
  r += s.FieldJoin;
  r += f.CreatedInfo;
  r += s.FieldJoin;
  r += f.VolumeTitle;
  r += s.QuoteMark;
  if (settings_.Merge == 0) {
    FileChannel& header = channels_[kHeaderChannel];
    header.Write(r);
    header.Write(kRecordEnd);
  }
}

void CatalogueWriter::BuildPrefix(const ListingFields& volume) {
  const Separators& s = separators_;
  if (settings_.Merge == 0) {
    prefix_volume_ = volume.VolNumber;
    prefix_ = s.QuoteMark + settings_.TapeArg + s.QuoteComma + prefix_volume_ +
              s.CommaQuote;
  } else {
    prefix_ = header_record_ + s.CommaQuote;
  }
  prefix_valid_ = true;
}

void CatalogueWriter::OnFileLine(const ListingFields& volume,
                                 const FileFields& file) {
  const Separators& s = separators_;
  if (!prefix_valid_ ||
      (settings_.Merge == 0 && volume.VolNumber != prefix_volume_)) {
    BuildPrefix(volume);
  }
  std::string_view name = file.FileName;
  std::string_view base = name;
  std::string_view extension;
  if (settings_.SplitName == 1) {
    std::size_t dot = name.find('.');
    if (dot != name.npos) {
      base = name.substr(0, dot);
      extension = name.substr(dot + 1);
    }
  }
  char digits[24];
  char* digits_end =
      std::to_chars(digits, digits + sizeof digits, file.FileSize).ptr;

  // Pieces in record order, put together in one go: this runs for every
  // file on the tape.
  std::string_view pieces[16];
  std::size_t count = 0;
  pieces[count++] = prefix_;
  pieces[count++] = file.FileDir;
  pieces[count++] = s.FieldJoin;
  pieces[count++] = base;
  if (settings_.SplitName == 1) {
    pieces[count++] = s.FieldJoin;
    pieces[count++] = extension;
  }
  pieces[count++] = s.FieldJoin;
  pieces[count++] = file.FileDate;
  pieces[count++] = s.FieldJoin;
  pieces[count++] = file.FileTime;
  pieces[count++] = s.FieldJoin;
  pieces[count++] = file.FileAmPm;
  pieces[count++] = s.QuoteComma;
  pieces[count++] = std::string_view(digits, digits_end - digits);
  pieces[count++] = kRecordEnd;

  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += pieces[i].size();
  record_.resize(length);
  char* out = record_.data();
  for (std::size_t i = 0; i < count; ++i) out = Put(out, pieces[i]);
  channels_[kCatalogueChannel].Write(record_);
}

void CatalogueWriter::CloseOutputs() {
  channels_[kCatalogueChannel].Close();
  if (settings_.Merge == 0) channels_[kHeaderChannel].Close();
}

}  // namespace kestrix
