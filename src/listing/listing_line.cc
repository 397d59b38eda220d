#include "listing/listing_line.h"

#include <array>

#include "runtime/control_bytes.h"
#include "runtime/input_channel.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  stops[0] = stops[kCarriageReturn] = stops[kEndOfFileMark] = true;
  return stops;
}();

}  // namespace

std::string_view ReadListingLine(InputChannel& channel, std::string& line) {
  line.clear();
  for (;;) {
    std::string_view bytes = channel.Buffered();
    if (bytes.empty()) break;
    std::size_t i = 0;
    while (i < bytes.size() && !kStops[static_cast<unsigned char>(bytes[i])]) {
      ++i;
    }
    if (line.size() + i > kMaxTextLength) Raise(kIllegalFunctionCall);
    line.append(bytes.data(), i);
    // A listing may hold gigabytes of zero bytes: they are skipped as a
    // run, and an interrupt is looked for before each refill.
    std::size_t text_end = i;
    while (i < bytes.size() && bytes[i] == 0) ++i;
    channel.Take(i);
    if (i == bytes.size()) {
      CheckInterrupt();
      continue;
    }
    if (i != text_end) continue;  // zero bytes dropped: read on
    char stop = bytes[i];
    if (stop == kEndOfFileMark) break;  // left unread: the file ends here
    channel.Take(1);
    std::string_view next = channel.Buffered();
    if (!next.empty() && next.front() == kLineFeed) channel.Take(1);
    break;
  }
  return TrimRight(line);
}

}  // namespace kestrix
