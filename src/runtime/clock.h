// The one clock the run measures waits by: the tone's length, the wait for
// a key and the grace a tape program is given to end.
#ifndef KESTRIX_RUNTIME_CLOCK_H_
#define KESTRIX_RUNTIME_CLOCK_H_

namespace kestrix {

// Seconds on a clock that never goes back, from some fixed start.
double MonotonicSeconds();

}  // namespace kestrix

#endif  // KESTRIX_RUNTIME_CLOCK_H_
