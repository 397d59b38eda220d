#include "volumes/volume_loop.h"

#include <cstdint>
#include <memory>
#include <string>

#include "listing/catalogue_writer.h"
#include "listing/listing_fields.h"
#include "listing/listing_line.h"
#include "listing/listing_reader.h"
#include "runtime/file_name.h"
#include "runtime/file_system.h"
#include "runtime/input_channel.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"
#include "runtime/text.h"
#include "runtime/whole_number.h"
#include "screen/console.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "volumes/listing_capture.h"
#include "volumes/run_files.h"
#include "volumes/tape_program.h"

namespace kestrix {
namespace {

// The status line of a volume blinks while the tape program lists it; the
// outcome follows it from column 25.
constexpr int kBlinkingColour = kPlainColour + kBlinking;
constexpr int kOutcomeColumn = 25;
constexpr int kTitleColour = kYellow;
constexpr int kOutcomeColour = kLightCyan;
constexpr std::string_view kContinuationText =
    "This volume is a continuation...skipping ";
constexpr std::string_view kEndOfTapeText = "End of Tape... ";

// True when the listing holds a line that reports the end of the tape or a
// continuation volume; false also when it cannot be read.
bool ListingMarksItsEnd(const ListingCapture& capture) {
  InputChannel channel;
  std::string line;
  try {
    capture.ReadOn(channel);
    while (!AtEndOfListing(channel)) {
      LineKind kind = ClassifyLine(ReadListingLine(channel, line));
      if (kind == LineKind::kContinuation || kind == LineKind::kEndOfTape) {
        return true;
      }
    }
  } catch (const RunError&) {
  }
  return false;
}

struct Volume {
  std::string text;     // the number in decimal
  std::string status;   // " Working on Volume <n>"
  std::string listing;  // <TapeName>.<n>
  int status_row = 0;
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
  void OnStopped() override { screen_.StopWithProgram(); }
  bool TakeTerminal(ProgramTerminal& terminal) override {
    return screen_.TakeProgramTerminal(terminal);
  }
  void OnStarted(int group) override { screen_.ProgramStarted(group); }

 private:
  Screen& screen_;
};

// While a listing is converted, which can take seconds: a resize, or a
// continue after a stop, is answered at each refill of the input buffer
// instead of when the volume ends.
class RefreshBetweenBuffers : public FillWatcher {
 public:
  RefreshBetweenBuffers(InputChannel& listing, Screen& screen)
      : listing_(listing), screen_(screen) {
    listing_.WatchFills(this);
  }
  ~RefreshBetweenBuffers() { listing_.WatchFills(nullptr); }
  RefreshBetweenBuffers(const RefreshBetweenBuffers&) = delete;
  RefreshBetweenBuffers& operator=(const RefreshBetweenBuffers&) = delete;

  void AfterFill() override { screen_.Refresh(); }

 private:
  InputChannel& listing_;
  Screen& screen_;
};

class VolumeLoop : private ListingObserver {
 public:
  VolumeLoop(const VolumeSettings& settings, const CatalogueSettings& catalogue,
             Screen& screen, RunFiles& files, TapeProgramRunner& tape)
      : settings_(settings),
        tape_name_(catalogue.tape_name),
        start_volume_(settings.start_volume),
        screen_(screen),
        files_(files),
        tape_(tape),
        writer_(MakeCatalogueWriter(catalogue, files.catalogue, files.header)),
        reader_(fields_, *writer_) {}

  void Run();

 private:
  void StartVolume(Volume& volume);
  void ListVolume(const Volume& volume, ListingCapture& capture);
  void TitleSeen(std::string_view title, bool after_volume_line) override;
  void ShowOutcome(const Volume& volume, std::string_view text, int colour);
  void EndRun(ListingCapture& capture);

  const VolumeSettings& settings_;
  // Names the listings, as it names the catalogue.
  const std::string tape_name_;
  // The volume asked for next; 0 once a /V- run is past its first volume.
  std::int16_t start_volume_;
  Screen& screen_;
  RunFiles& files_;
  TapeProgramRunner& tape_;
  ListingFields fields_;
  std::unique_ptr<CatalogueWriter> writer_;
  ListingReader reader_;
  std::int16_t current_volume_ = 0;
  const Volume* volume_ = nullptr;  // the one being read
};

void VolumeLoop::Run() {
  SetGroup(kGroupOpenOutputs);
  writer_->OpenOutputs();
  InputChannel& listing = files_.listing;
  RefreshBetweenBuffers refresh(listing, screen_);
  // The tape program's new listing where the system gives it no name of
  // its own: the catalogue's lock keeps a second run of the tape off it.
  // Converted into the system's form once a run, on the first volume.
  std::string spare;
  for (Volume volume;;) {
    SetGroup(kGroupVolumeStart);
    StartVolume(volume);
    // What a dead run left under it goes where the spare name is used;
    // where the system gives the listing no name, a file of that name is
    // the user's and stays.
    if (spare.empty()) spare = SystemFileName(tape_name_ + ".$$$");
    ListingCapture capture(volume.listing, spare);
    ListVolume(volume, capture);
    SetGroup(kGroupOpenListing);
    capture.ReadOn(listing);
    SetGroup(kGroupListing);
    volume_ = &volume;
    switch (reader_.Read(listing, *this)) {
      case ListingEnd::kListingEnded:
        listing.Close();
        if (settings_.keep_listings) {
          capture.KeepReplacing();
        } else {
          capture.Discard();
        }
        break;
      case ListingEnd::kContinuation:
        ShowOutcome(volume, kContinuationText, kOutcomeColour);
        listing.Close();
        screen_.PrintLine("");
        capture.Discard();
        break;
      case ListingEnd::kEndOfTape:
        ShowOutcome(volume, kEndOfTapeText, kOutcomeColour);
        return EndRun(capture);
    }
    if (start_volume_ != 0) return EndRun(capture);
  }
}

void VolumeLoop::StartVolume(Volume& volume) {
  // Once the user has asked the run to end, no volume is begun.
  CheckInterrupt();
  if (start_volume_ > 0) {
    current_volume_ = start_volume_;
    if (settings_.onward) start_volume_ = 0;
  } else {
    // Past 32767 this is an overflow, never a negative volume number.
    current_volume_ = ToInt16(current_volume_ + 1.0);
  }
  volume.text = std::to_string(current_volume_);
  volume.status_row = screen_.CursorRow();
  volume.status = " Working on Volume " + volume.text;
  screen_.SetColour(kBlinkingColour);
  screen_.PrintText(volume.status);
  screen_.SetColour(kPlainColour);
  volume.listing = tape_name_ + "." + volume.text;
  screen_.Present();
}

void VolumeLoop::ListVolume(const Volume& volume, ListingCapture& capture) {
  unsigned status;
  {
    TapeProgramScreen shown(screen_);
    status = tape_.Run(volume.text, capture, shown);
  }
  // The tape program may have changed the run's own files meanwhile:
  // nothing more is written into one that is no longer the run's.
  files_.catalogue.CheckStillItsOwn();
  files_.header.CheckStillItsOwn();
  // The program may also have written to the terminal itself.
  screen_.Redraw();
  // Printing goes on from where the program's messages left the cursor.
  if (screen_.CursorBelowWindow()) screen_.PrintLine("");
  // A tape program that failed (no drive, no tape, a full disk under the
  // listing) has listed nothing to trust, unless it said where the tape
  // ends or that the volume continues the one before: the listing stays
  // for the user to see, and nothing of it is converted.
  if (status != 0 && !ListingMarksItsEnd(capture)) {
    RaiseSaying(kDeviceIoError, "Tape ended with status " +
                                    std::to_string(status) + " on volume " +
                                    volume.text);
  }
}

void VolumeLoop::TitleSeen(std::string_view title, bool after_volume_line) {
  if (!after_volume_line) return;
  ShowOutcome(*volume_, title, kTitleColour);
  screen_.PrintLine("");
}

// The status text again in steady colours, then the outcome after it.
void VolumeLoop::ShowOutcome(const Volume& volume, std::string_view text,
                             int colour) {
  ShowMessage(screen_, volume.status_row, 1, volume.status, kPlainColour,
              kPlainColour);
  ShowMessage(screen_, volume.status_row, kOutcomeColumn, text, colour,
              kPlainColour);
}

void VolumeLoop::EndRun(ListingCapture& capture) {
  screen_.Tone(1000, 2);
  files_.listing.Close();
  writer_->CloseOutputs();
  // A run for one volume leaves the listing that said the tape ends there;
  // it is already settled when the volume ended otherwise.
  if (start_volume_ == 0) {
    capture.Discard();
  } else {
    capture.KeepBesideTheUsers();
  }
}

}  // namespace

void RunVolumes(const VolumeSettings& settings,
                const CatalogueSettings& catalogue, Screen& screen,
                RunFiles& files, TapeProgramRunner& tape) {
  VolumeLoop(settings, catalogue, screen, files, tape).Run();
}

}  // namespace kestrix
