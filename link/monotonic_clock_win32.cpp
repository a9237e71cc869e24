#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

namespace {

// Sleep ends on a tick of the system timer, up to 15.6 ms late: it is
// asked for all but this much, and the rest is waited out yielding.
constexpr int64_t kYieldingUs = 2 * kUsPerMs;

}  // namespace

// The performance counter: GetTickCount steps in 10-16 ms, too coarse for
// the character times of a fast line.
int64_t MonotonicUs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  return ticks / frequency * kUsPerSecond + ticks % frequency * kUsPerSecond / frequency;
}

void SleepUntilUs(int64_t untilUs) {
  for (int64_t leftUs = untilUs - MonotonicUs(); leftUs > 0; leftUs = untilUs - MonotonicUs()) {
    if (leftUs > kYieldingUs) {
      Sleep(DWORD((leftUs - kYieldingUs) / kUsPerMs));
    } else {
      SwitchToThread();
    }
  }
}
