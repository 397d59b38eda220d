/*
 * Returns an empty optional, which callers can tell from an empty tail.
 */
#include "runtime/command_line.h"

namespace kestrix {

std::optional<std::string> RawCommandTail() { return std::nullopt; }

}  // namespace kestrix
