#include "runtime/locale_text.h"

namespace kestrix {

std::optional<std::vector<std::string>> ArgumentsFromLocale(
    const std::vector<std::string_view>&) {
  return std::nullopt;
}

std::string InLocale(std::string_view text) { return std::string(text); }

}  // namespace kestrix
