/*
 * Yields no locale arguments on Windows: the words passed in are ignored.
 */
#include "runtime/locale_text.h"

namespace kestrix {

std::optional<LocaleArguments> ArgumentsFromLocale(
    const std::vector<std::string_view>&) {
  return std::nullopt;
}

}  // namespace kestrix
