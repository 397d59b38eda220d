/*
 * Copies an environment variable into a string, null becoming empty text.
 */
#include "runtime/environment.h"

#include <cstdlib>

namespace kestrix {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace kestrix
