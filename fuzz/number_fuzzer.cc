// Any text read as a number: it is finite, or the overflow error; plain
// digit texts read exactly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/run_error.h"
#include "runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = kestrix::NumberFromText(text);
  } catch (const kestrix::RunError& error) {
    if (error.number != 6) std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();
  bool digits = !text.empty() && text.size() <= 15 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  if (digits && value != static_cast<double>(std::stoll(text))) std::abort();
  return 0;
}
