#include "runtime/locale_text.h"

#include <utility>

namespace kestrix {
namespace {

// Set once at start-up when the arguments were read from the locale.
std::optional<ArgumentEncoding> argument_encoding;

}  // namespace

void UseArgumentEncoding(ArgumentEncoding encoding) {
  argument_encoding = std::move(encoding);
}

std::string InLocale(std::string_view text) {
  if (!argument_encoding) return std::string(text);
  std::string out;
  for (char c : text) {
    out += (*argument_encoding)[static_cast<unsigned char>(c)];
  }
  return out;
}

}  // namespace kestrix
