// Makes the program's allocations fail on demand, to show what a run
// leaves behind when memory runs out part of the way through a call. Linked
// into the unit tests alone: it replaces the global operator new there.
#ifndef KESTRIX_TESTS_SUPPORT_FAILING_ALLOCATION_H_
#define KESTRIX_TESTS_SUPPORT_FAILING_ALLOCATION_H_

#include <new>

namespace kestrix {

// While it lives, the first `succeeding` allocations by operator new
// succeed and every one after them throws std::bad_alloc.
class FailingAllocation {
 public:
  explicit FailingAllocation(long succeeding);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether an allocation has been refused so far.
  bool Refused() const;
};

// Calls `call` with the first 0, 1, 2, ... allocations succeeding until it
// returns without one refused; `check` runs after each call that had one
// refused. The number of calls made.
template <typename Call, typename Check>
int FailEachAllocationIn(Call call, Check check) {
  for (long succeeding = 0;; ++succeeding) {
    bool refused;
    {
      FailingAllocation failing(succeeding);
      try {
        call();
      } catch (...) {
        // What the refusal became on its way out is not the question here.
      }
      refused = failing.Refused();
    }
    if (!refused) return static_cast<int>(succeeding) + 1;
    check();
  }
}

// While it lives, the allocation after the first `succeeding` throws
// std::bad_alloc and every other one succeeds: memory that runs short for
// a moment, so that what handles the refusal can still allocate.
class OneFailingAllocation {
 public:
  explicit OneFailingAllocation(long succeeding);
  ~OneFailingAllocation();
  OneFailingAllocation(const OneFailingAllocation&) = delete;
  OneFailingAllocation& operator=(const OneFailingAllocation&) = delete;

  // Whether the allocation has been refused.
  bool Refused() const;
};

#ifndef _WIN32
// The descriptor the next file opened gets: the lowest one free. The same
// before and after a call when the call left no file open.
int NextDescriptor();
#endif

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_FAILING_ALLOCATION_H_
