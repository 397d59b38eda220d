// The variables of the environment the user started the run in, for what
// the terminal, the locale and the colours are.
#ifndef KESTRIX_RUNTIME_ENVIRONMENT_H_
#define KESTRIX_RUNTIME_ENVIRONMENT_H_

#include <string>

namespace kestrix {

// The value of the variable `name`: empty when it is unset, as when it is
// set to nothing.
std::string Environment(const char* name);

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_ENVIRONMENT_H_
