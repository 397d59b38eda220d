// kestrix: catalogues a backup tape into delimited files.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// from the locale's encoding, with the way back into it.
struct Tail {
  std::string text;
  std::optional<kestrix::ArgumentEncoding> encoding;
};

Tail TailOf(const std::vector<std::string_view>& arguments) {
  if (std::optional<std::string> raw = kestrix::RawCommandTail()) {
    return {raw->substr(0, kestrix::kMaxCommandTail), std::nullopt};
  }
  std::optional<kestrix::LocaleArguments> read =
      kestrix::ArgumentsFromLocale(arguments);
  if (!read) return {kestrix::CommandTail(arguments), std::nullopt};
  return {kestrix::CommandTail(std::vector<std::string_view>(
              read->arguments.begin(), read->arguments.end())),
          std::move(read->encoding)};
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
  Tail tail = TailOf(arguments);
  // From here on every name the run gives the system, and what standard
  // error says, is in the encoding the user typed the arguments in.
  if (tail.encoding) kestrix::UseArgumentEncoding(std::move(*tail.encoding));
  kestrix::Outcome outcome = kestrix::RunProgram(tail.text, *console);
  console.reset();
  std::fputs(outcome.error_line.c_str(), stderr);
  if (kestrix::InterruptPending()) kestrix::EndAsInterrupted();
  return outcome.status;
}
