/*
 * Builds the text that file records of one volume share: a Title line makes the header record and,
 * like a Volume line, marks the prefix stale, for BuildPrefix to make again from the header record
 * or the fields.
 */
#include "listing/delimited_writer.h"

#include "listing/record_pieces.h"
#include "runtime/control_bytes.h"
#include "runtime/output_channel.h"

namespace kestrix {

Separators PrepareSeparators(std::string_view quote_char) {
  std::string q(quote_char);
  // For the quote character " these are ", ",", ", and ," in turn; without one the last three are
  // plain commas.
  return {q, q + "," + q, q + ",", "," + q};
}

// separators_ must stay declared before the two members built from it.
DelimitedWriter::DelimitedWriter(const CatalogueSettings& settings,
                                 OutputChannel& catalogue,
                                 OutputChannel& header)
    : CatalogueWriter(settings, catalogue, header),
      separators_(PrepareSeparators(settings.quote_char)),
      field_join_(separators_.field_join),
      quote_comma_(separators_.quote_comma) {}

void DelimitedWriter::OnTitleLine(const ListingFields& f) {
  const Separators& s = separators_;
  std::string& r = header_record_;
  r.clear();
  prefix_valid_ = false;
  r += s.quote_mark;
  r += settings_.tape_arg;
  r += s.quote_comma;
  r += f.vol_number;
  r += s.comma_quote;
  r += f.vol_info;
  r += s.quote_comma;
  r += f.vol_digits;
  r += s.comma_quote;
  r += f.created_date;
  r += s.field_join;
  r += f.created_time;
  r += s.field_join;
  r += f.created_am_pm;
  r += s.field_join;
  r += f.created_info;
  r += s.field_join;
  r += f.volume_title;
  r += s.quote_mark;
  WriteHeaderRecord();
}

void DelimitedWriter::OnVolumeLine() { prefix_valid_ = false; }

void DelimitedWriter::BuildPrefix(const ListingFields& volume) {
  const Separators& s = separators_;
  // Both prefixes end with the directory's field just opened: tape T and number 12 give "T",12,"
  // here.
  if (!settings_.merge) {
    prefix_ = BlockText(s.quote_mark + settings_.tape_arg + s.quote_comma +
                        volume.vol_number + s.comma_quote);
  } else {
    prefix_ = BlockText(header_record_ + s.comma_quote);
  }
  prefix_valid_ = true;
}

}  // namespace kestrix
