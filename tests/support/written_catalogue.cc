/*
 * Feeds a catalogue writer inside a temporary directory and reads the results back before that
 * directory is removed.
 */
#include "written_catalogue.h"

#include <map>
#include <memory>

#include "runtime/output_channel.h"
#include "scratch_dir.h"

namespace kestrix {

WrittenFiles WriteCatalogue(const CatalogueSettings& settings,
                            const std::string& name,
                            const std::function<void(CatalogueWriter&)>& feed) {
  ScratchDir scratch;
  OutputChannel fil, hed;
  std::unique_ptr<CatalogueWriter> writer =
      MakeCatalogueWriter(settings, fil, hed);
  writer->OpenOutputs();
  feed(*writer);
  writer->CloseOutputs();
  std::map<std::string, std::string> files = scratch.Files();
  // Must be asked before files[] is used below, which would add an empty entry for a missing
  // header.
  bool hed_exists = files.count(name + ".HED") > 0;
  return {files[name + ".FIL"], files[name + ".HED"], hed_exists};
}

}  // namespace kestrix
