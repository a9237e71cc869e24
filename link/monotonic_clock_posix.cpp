#include <time.h>

#include <cerrno>

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

int64_t MonotonicUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * kUsPerSecond + now.tv_nsec / kNsPerUs;
}

void SleepUntilUs(int64_t untilUs) {
  // An absolute time on the same clock: a signal that interrupts the sleep
  // does not stretch it when it is resumed.
  timespec until;
  until.tv_sec = time_t(untilUs / kUsPerSecond);
  until.tv_nsec = long(untilUs % kUsPerSecond * kNsPerUs);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
