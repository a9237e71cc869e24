// A test's wait for a state that follows on its own time, with a bound
// generous enough for a loaded machine; a failure says what was waited for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/poll_until.h"

// Many builds and tests run at once: the bound is seconds, not the few
// milliseconds such a state takes on an idle machine.
constexpr long long kAwaitMs = 20000;

template <class Holds, class Step>
::testing::AssertionResult Await(const std::string& what, Holds&& holds, Step&& step,
                                 long long boundMs = kAwaitMs) {
  if (PollUntil(holds, boundMs, step)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << boundMs << " ms for " << what;
}
