// Runs a piece of the program and tells which run-time error it raised.
#ifndef KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_
#define KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_

#include "runtime/run_error.h"

namespace kestrix {

// The error number `step` raised, kNoError (0) when it raised none.
template <typename Step>
ErrorNumber ErrorRaisedBy(Step&& step) {
  try {
    step();
  } catch (const RunError& error) {
    return error.number;
  }
  return kNoError;
}

// The error `step` raised, with its group; when it raised none, error 0
// in group -1, a group no step has.
template <typename Step>
RunError RunErrorOf(Step&& step) {
  try {
    step();
  } catch (const RunError& error) {
    return error;
  }
  return {kNoError, static_cast<StatementGroup>(-1)};
}

}  // namespace kestrix

#endif  // KESTRIX_TESTS_SUPPORT_RUN_ERROR_MATCHERS_H_
