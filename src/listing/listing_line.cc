#include "listing/listing_line.h"

#include <array>
#include <cstring>

#include "runtime/file_channel.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace kestrix {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFileMark = 26;

constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  stops[0] = stops[13] = stops[26] = true;
  return stops;
}();

}  // namespace

bool AtEndOfListing(FileChannel& channel) {
  std::string_view bytes = channel.Buffered();
  return bytes.empty() || bytes.front() == kEndOfFileMark;
}

std::string_view ReadListingLine(FileChannel& channel, std::string& line) {
  // Most lines lie whole in the buffer with no zero byte or Ctrl-Z in them,
  // and a line end that is not the buffer's last byte: those are read in
  // place, without a copy.
  std::string_view bytes = channel.Buffered();
  const char* cr = static_cast<const char*>(
      std::memchr(bytes.data(), kCarriageReturn, bytes.size()));
  if (cr != nullptr && cr + 1 < bytes.data() + bytes.size()) {
    std::size_t length = static_cast<std::size_t>(cr - bytes.data());
    if (length <= kMaxTextLength &&
        std::memchr(bytes.data(), 0, length) == nullptr &&
        std::memchr(bytes.data(), kEndOfFileMark, length) == nullptr) {
      channel.Take(length + (cr[1] == kLineFeed ? 2 : 1));
      return TrimRight(bytes.substr(0, length));
    }
  }

  line.clear();
  for (;;) {
    bytes = channel.Buffered();
    if (bytes.empty()) break;
    std::size_t i = 0;
    while (i < bytes.size() && !kStops[static_cast<unsigned char>(bytes[i])]) {
      ++i;
    }
    if (line.size() + i > kMaxTextLength) Raise(kIllegalFunctionCall);
    line.append(bytes.data(), i);
    channel.Take(i);
    if (i == bytes.size()) continue;
    char stop = bytes[i];
    if (stop == 0) {
      channel.Take(1);
      continue;
    }
    if (stop == kEndOfFileMark) break;  // left unread: the file ends here
    channel.Take(1);
    std::string_view next = channel.Buffered();
    if (!next.empty() && next.front() == kLineFeed) channel.Take(1);
    break;
  }
  return TrimRight(line);
}

}  // namespace kestrix
