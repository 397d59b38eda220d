#include "listing/catalogue_writer.h"

#include "listing/csv_writer.h"
#include "listing/delimited_writer.h"
#include "runtime/control_bytes.h"
#include "runtime/output_channel.h"

namespace kestrix {

void CatalogueWriter::OpenOutputs() {
  // The lock on the catalogue file keeps a second run with the same tape
  // name from writing into this one's files.
  catalogue_.Open(settings_.tape_name + ".FIL",
                  OutputChannel::Lock::kExclusive);
  if (!settings_.merge) header_.Open(settings_.tape_name + ".HED");
  WriteHeaderRows();
}

void CatalogueWriter::WriteHeaderRecord() {
  if (!settings_.merge) {
    header_.Write(header_record_);
    header_.Write(kRecordEnd);
  }
}

void CatalogueWriter::CloseOutputs() {
  catalogue_.Close();
  if (!settings_.merge) header_.Close();
}

std::unique_ptr<CatalogueWriter> MakeCatalogueWriter(
    const CatalogueSettings& settings, OutputChannel& catalogue,
    OutputChannel& header) {
  if (settings.csv) {
    return std::make_unique<CsvWriter>(settings, catalogue, header);
  }
  return std::make_unique<DelimitedWriter>(settings, catalogue, header);
}

}  // namespace kestrix
