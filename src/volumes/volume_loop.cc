#include "volumes/volume_loop.h"

#include <cstdint>
#include <string>

#include "frame/run_settings.h"
#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_line.h"
#include "runtime/file_channel.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"
#include "runtime/text.h"
#include "runtime/whole_number.h"
#include "screen/messages.h"
#include "screen/screen.h"
#include "volumes/tape_program.h"

namespace kestrix {
namespace {

enum class VolumeEnd { kListingEnded, kContinuation, kEndOfTape };

struct Volume {
  std::string text;    // the number in decimal
  std::string status;  // " Working on Volume <n>"
  std::string listing;
  int status_row = 0;
  int seen = 0;  // a Volume line came
};

// While the tape program runs: its messages go on the screen as they come,
// and the terminal is the user's.
class TapeProgramScreen : public TapeProgramWatcher {
 public:
  explicit TapeProgramScreen(Screen& screen) : screen_(screen) {
    screen_.LendConsole();
  }
  ~TapeProgramScreen() { screen_.ReclaimConsole(); }
  TapeProgramScreen(const TapeProgramScreen&) = delete;
  TapeProgramScreen& operator=(const TapeProgramScreen&) = delete;

  void OnOutput(std::string_view bytes) override {
    screen_.ShowProgramOutput(bytes);
    screen_.Present();
  }
  void OnWake() override { screen_.Present(); }

 private:
  Screen& screen_;
};

class VolumeLoop {
 public:
  VolumeLoop(RunSettings& settings, Screen& screen, FileChannels& channels)
      : settings_(settings),
        screen_(screen),
        channels_(channels),
        writer_(settings, channels) {}

  void Run();

 private:
  void StartVolume(Volume& volume);
  VolumeEnd ReadListing(Volume& volume);
  void ShowOutcome(const Volume& volume, std::string_view text, int colour);
  void EndRun(const Volume& volume);

  RunSettings& settings_;
  Screen& screen_;
  FileChannels& channels_;
  CatalogueWriter writer_;
  ListingFields fields_;
  std::int16_t current_volume_ = 0;
  std::string line_;
};

void VolumeLoop::Run() {
  writer_.PrepareSeparators();
  SetGroup(kGroupOpenOutputs);
  writer_.OpenOutputs();
  FileChannel& listing = channels_[kListingChannel];
  for (Volume volume;;) {
    SetGroup(kGroupVolumeStart);
    StartVolume(volume);
    SetGroup(kGroupOpenListing);
    listing.OpenInput(volume.listing);
    SetGroup(kGroupListing);
    switch (ReadListing(volume)) {
      case VolumeEnd::kListingEnded:
        listing.Close();
        if (settings_.KeepListings == 0) DeleteFile(volume.listing);
        break;
      case VolumeEnd::kContinuation:
        ShowOutcome(volume, kContinuationText, kOutcomeColour);
        listing.Close();
        screen_.PrintLine("");
        DeleteFile(volume.listing);
        break;
      case VolumeEnd::kEndOfTape:
        ShowOutcome(volume, kEndOfTapeText, kOutcomeColour);
        return EndRun(volume);
    }
    if (settings_.StartVolume != 0) return EndRun(volume);
  }
}

void VolumeLoop::StartVolume(Volume& volume) {
  // Once the user has asked the run to end, no volume is begun.
  CheckInterrupt();
  volume.seen = 0;
  if (settings_.StartVolume > 0) {
    current_volume_ = settings_.StartVolume;
    if (settings_.Onward == 1) settings_.StartVolume = 0;
  } else {
    // Past 32767 this is an overflow, never a negative volume number.
    current_volume_ = ToInt16(current_volume_ + 1.0);
  }
  volume.text = DecimalText(current_volume_);
  volume.status_row = screen_.CursorRow();
  volume.status = " Working on Volume " + volume.text;
  screen_.SetColour(kBlinkingColour);
  screen_.PrintText(volume.status);
  screen_.SetColour(kPlainColour);
  volume.listing = settings_.TapeName + "." + volume.text;
  screen_.Present();
  {
    TapeProgramScreen shown(screen_);
    RunTapeProgram(volume.text, volume.listing, shown);
  }
  // The program may also have written to the terminal itself.
  screen_.Redraw();
  // Printing goes on from where the program's messages left the cursor.
  if (screen_.CursorBelowWindow()) screen_.PrintLine("");
}

VolumeEnd VolumeLoop::ReadListing(Volume& volume) {
  FileChannel& listing = channels_[kListingChannel];
  while (!AtEndOfListing(listing)) {
    CheckInterrupt();
    std::string_view line = ReadListingLine(listing, line_);
    switch (ClassifyLine(line)) {
      case LineKind::kBlank:
      case LineKind::kOther:
        break;
      case LineKind::kContinuation:
        return VolumeEnd::kContinuation;
      case LineKind::kEndOfTape:
        return VolumeEnd::kEndOfTape;
      case LineKind::kVolume:
        TakeVolumeFields(line, fields_);
        volume.seen = 1;
        break;
      case LineKind::kCreated:
        TakeCreatedFields(line, fields_);
        break;
      case LineKind::kTitle:
        TakeTitle(line, fields_);
        if (volume.seen == 1) {
          ShowOutcome(volume, fields_.VolumeTitle, kTitleColour);
          screen_.PrintLine("");
        }
        writer_.OnTitleLine(fields_);
        break;
      case LineKind::kFile:
        writer_.OnFileLine(fields_, TakeFileFields(line));
        break;
    }
  }
  return VolumeEnd::kListingEnded;
}

// The status text again in steady colours, then the outcome after it.
void VolumeLoop::ShowOutcome(const Volume& volume, std::string_view text,
                             int colour) {
  ShowAt(screen_, volume.status_row, 1, volume.status, kPlainColour,
         kPlainColour);
  ShowAt(screen_, volume.status_row, kOutcomeColumn, text, colour,
         kPlainColour);
}

void VolumeLoop::EndRun(const Volume& volume) {
  screen_.Tone(1000, 2);
  channels_[kListingChannel].Close();
  writer_.CloseOutputs();
  if (settings_.StartVolume == 0) DeleteFile(volume.listing);
}

}  // namespace

void RunVolumes(RunSettings& settings, Screen& screen, FileChannels& channels) {
  VolumeLoop(settings, screen, channels).Run();
}

}  // namespace kestrix
