#include "listing/catalogue_writer.h"

#include <charconv>

#include "runtime/file_channel.h"

namespace kestrix {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";

}  // namespace

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  return {q, q + "," + q, q + ",", "," + q};
}

void CatalogueWriter::OpenOutputs() {
  channels_[kCatalogueChannel].OpenOutput(settings_.TapeName + ".FIL");
  if (settings_.Merge == 0) {
    channels_[kHeaderChannel].OpenOutput(settings_.TapeName + ".HED");
  }
}

void CatalogueWriter::OnTitleLine(const ListingFields& f) {
  const Separators& s = separators_;
  std::string& r = header_record_;
  r.clear();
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

void CatalogueWriter::OnFileLine(const ListingFields& volume,
                                 const FileFields& file) {
  const Separators& s = separators_;
  std::string& r = record_;
  r.clear();
  if (settings_.Merge == 0) {
    r += s.QuoteMark;
    r += settings_.TapeArg;
    r += s.QuoteComma;
    r += volume.VolNumber;
  } else {
    r += header_record_;
  }
  r += s.CommaQuote;
  r += file.FileDir;
  r += s.FieldJoin;
  std::string_view name = file.FileName;
  std::size_t dot = name.find('.');
  if (settings_.SplitName == 0) {
    r += name;
  } else if (dot == name.npos) {
    r += name;
    r += s.FieldJoin;
  } else {
    r += name.substr(0, dot);
    r += s.FieldJoin;
    r += name.substr(dot + 1);
  }
  r += s.FieldJoin;
  r += file.FileDate;
  r += s.FieldJoin;
  r += file.FileTime;
  r += s.FieldJoin;
  r += file.FileAmPm;
  r += s.QuoteComma;
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, file.FileSize);
  r.append(digits, written.ptr);
  r += kRecordEnd;
  channels_[kCatalogueChannel].Write(r);
}

void CatalogueWriter::CloseOutputs() {
  channels_[kCatalogueChannel].Close();
  if (settings_.Merge == 0) channels_[kHeaderChannel].Close();
}

}  // namespace kestrix
