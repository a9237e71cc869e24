// Polling for a state that follows on its own time: a window's under Wine
// (which follows the X server's), another process's, a device's.
#pragma once

#include "tests/support/stopwatch.h"

// Polls `holds` until it is true or `boundMs` have passed on the clock,
// calling `step` between the polls (a pause, or a turn of a message loop);
// whether it holds at the end.
template <class Holds, class Step>
bool PollUntil(Holds&& holds, long long boundMs, Step&& step) {
  const Stopwatch clock;
  while (!holds()) {
    if (clock.ElapsedMs() >= boundMs) return holds();
    step();
  }
  return true;
}
