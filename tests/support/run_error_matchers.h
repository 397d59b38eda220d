// Runs a piece of the program and tells which run-time error it raised.
#ifndef KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_
#define KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_

#include "runtime/run_error.h"

namespace kestrix {

// The error number `step` raised, 0 when it raised none.
template <typename Step>
int ErrorRaisedBy(Step&& step) {
  try {
    step();
  } catch (const RunError& error) {
    return error.number;
  }
  return 0;
}

// The error `step` raised, with its group; {0, -1} when it raised none.
template <typename Step>
RunError RunErrorOf(Step&& step) {
  try {
    step();
  } catch (const RunError& error) {
    return error;
  }
  return {0, -1};
}

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_
