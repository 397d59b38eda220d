// kestrix: catalogues a backup tape into delimited files.
#include <memory>
#include <string_view>
#include <vector>

#include "frame/program.h"
#include "frame/run_settings.h"
#include "runtime/interrupt.h"
#include "screen/console.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  kestrix::CatchInterrupts(kestrix::GiveTerminalBackAtOnce);
  std::unique_ptr<kestrix::Console> console = kestrix::OpenConsole();
  int status = kestrix::RunProgram(kestrix::CommandTail(arguments), *console);
  console.reset();
  if (int signal = kestrix::PendingInterrupt(); signal != 0) {
    kestrix::EndBySignal(signal);
  }
  return status;
}
