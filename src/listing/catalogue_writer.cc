#include "listing/catalogue_writer.h"

#include "listing/control_bytes.h"
#include "listing/csv_writer.h"
#include "listing/delimited_writer.h"
#include "runtime/file_channel.h"

namespace kestrix {

void CatalogueWriter::OpenOutputs() {
  // The lock on the catalogue file keeps a second run with the same tape
  // name from writing into this one's files.
  catalogue_.OpenOutput(settings_.TapeName + ".FIL",
                        FileChannel::Lock::kExclusive);
  if (settings_.Merge == 0) header_.OpenOutput(settings_.TapeName + ".HED");
  WriteHeaderRows();
}

void CatalogueWriter::WriteHeaderRecord() {
  if (settings_.Merge == 0) {
    header_.Write(header_record_);
    header_.Write(kRecordEnd);
  }
}

void CatalogueWriter::CloseOutputs() {
  catalogue_.Close();
  if (settings_.Merge == 0) header_.Close();
}

std::unique_ptr<CatalogueWriter> MakeCatalogueWriter(
    const CatalogueSettings& settings, FileChannel& catalogue,
    FileChannel& header) {
  if (settings.Csv == 1) {
    return std::make_unique<CsvWriter>(settings, catalogue, header);
  }
  return std::make_unique<DelimitedWriter>(settings, catalogue, header);
}

}  // namespace kestrix
