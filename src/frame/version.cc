#include "frame/version.h"

namespace kestrix {

// The build passes the project's version to this file alone.
const char kKestrixVersion[] = KESTRIX_VERSION;

}  // namespace kestrix
