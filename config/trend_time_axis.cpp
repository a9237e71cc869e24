/*
 * Places ticks on whole steps of local time and returns their times in UTC. The caller passes in
 * the offset that LocalOffsetMinutes finds for a moment; TimeTicks itself asks no clock or time
 * zone.
 */
#include "config/trend_time_axis.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "readings/round_steps.h"
#include "readings/time_stamp.h"
#include "runtime/time_units.h"

namespace {

// The longest step: the trend spans an hour at most.
constexpr int64_t kLongestStep = kMsPerHour;

}  // namespace

std::vector<TimeTick> TimeTicks(int64_t endMs, int64_t spanMs, int offsetMinutes, int maxTicks) {
  maxTicks = std::max(1, maxTicks);
  const int64_t step =
      std::min(RoundTimeStep(spanMs, maxTicks).value_or(kLongestStep), kLongestStep);
  const int64_t offset = offsetMinutes * kMsPerMinute;
  // One offset serves the whole span, even where the local clock changes within it.
  const int64_t startLocal = endMs - spanMs + offset;
  std::vector<TimeTick> ticks;
  int64_t local = FloorToStep(startLocal, step);
  // A start between steps moves up to the next: from 9:57:30 with a step of 2 minutes, 9:56
  // becomes 9:58. A start on a step keeps its tick.
  if (local < startLocal) local += step;
  for (; local <= endMs + offset; local += step) {
    TimeTick tick;
    tick.timeMs = local - offset;
    std::snprintf(tick.text, sizeof tick.text, "%s", ClockText(local, step < kMsPerMinute).c_str());
    ticks.push_back(tick);
  }
  return ticks;
}

int LocalOffsetMinutes(int64_t timeMs) {
  const std::time_t seconds = std::time_t(FloorToStep(timeMs, kMsPerSecond) / kMsPerSecond);
  // One thread: the static result is copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  const std::tm utc = *std::gmtime(&seconds);
  return OffsetMinutes(local, utc);
}
