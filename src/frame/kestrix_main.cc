// kestrix: catalogues a backup tape into delimited files.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program.h"
#include "frame/run_settings.h"
#include "frame/usage.h"
#include "runtime/command_line.h"
#include "runtime/interrupt.h"
#include "runtime/locale_text.h"
#include "screen/console.h"

namespace {

// The command tail in code page 437, as the original platform handed it
// over: on Windows the command line's own, on POSIX the arguments read
// from the locale's encoding.
std::string CommandTailOf(const std::vector<std::string_view>& arguments) {
  if (std::optional<std::string> raw = kestrix::RawCommandTail()) {
    return raw->substr(0, kestrix::kMaxCommandTail);
  }
  std::optional<std::vector<std::string>> read =
      kestrix::ArgumentsFromLocale(arguments);
  if (!read) return kestrix::CommandTail(arguments);
  return kestrix::CommandTail(
      std::vector<std::string_view>(read->begin(), read->end()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (std::string_view answer = kestrix::AnswerWithoutRunning(arguments);
      !answer.empty()) {
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout)
               ? kestrix::kExitNormal
               : kestrix::kExitFinishFailed;
  }
  kestrix::CatchInterrupts(kestrix::GiveTerminalBackAtOnce);
  std::unique_ptr<kestrix::Console> console = kestrix::OpenConsole();
  std::string tail = CommandTailOf(arguments);
  kestrix::Outcome outcome = kestrix::RunProgram(tail, *console);
  console.reset();
  std::fputs(outcome.error_line.c_str(), stderr);
  if (kestrix::InterruptPending()) kestrix::EndAsInterrupted();
  return outcome.status;
}
