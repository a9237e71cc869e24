#include "config/trend_time_axis.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "cli/time_stamp.h"

#include "runtime/time_units.h"

namespace {

constexpr int64_t kSecond = kMsPerSecond;
constexpr int64_t kMinute = trend::kMsPerMinute;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
// The round steps, smallest first; the last is used for any longer span.
constexpr int64_t kTimeSteps[] = {
    kSecond,     2 * kSecond, 5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute,
    2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, kHour};

// Rounded towards minus infinity, for times before 1970 too.
int64_t FloorTo(int64_t value, int64_t step) {
  const int64_t quotient = value / step;
  return (value % step != 0 && value < 0 ? quotient - 1 : quotient) * step;
}

void Label(TimeTick& tick, int64_t localMs, bool seconds) {
  const auto ofDay = uint64_t(localMs - FloorTo(localMs, kDay));
  const unsigned hours = unsigned(ofDay / kHour) % 24, minutes = unsigned(ofDay / kMinute) % 60;
  if (seconds) {
    std::snprintf(tick.text, sizeof tick.text, "%02u:%02u:%02u", hours, minutes,
                  unsigned(ofDay / kSecond) % 60);
  } else {
    std::snprintf(tick.text, sizeof tick.text, "%02u:%02u", hours, minutes);
  }
}

}  // namespace

std::vector<TimeTick> TimeTicks(int64_t endMs, int64_t spanMs, int offsetMinutes, int maxTicks) {
  maxTicks = std::max(1, maxTicks);
  const int64_t* step = std::find_if(std::begin(kTimeSteps), std::end(kTimeSteps) - 1,
                                     [&](int64_t s) { return spanMs / s + 1 <= maxTicks; });
  const int64_t offset = offsetMinutes * kMinute;
  const int64_t startLocal = endMs - spanMs + offset;
  std::vector<TimeTick> ticks;
  int64_t local = FloorTo(startLocal, *step);
  if (local < startLocal) local += *step;
  for (; local <= endMs + offset; local += *step) {
    TimeTick tick;
    tick.timeMs = local - offset;
    Label(tick, local, *step < kMinute);
    ticks.push_back(tick);
  }
  return ticks;
}

int LocalOffsetMinutes(int64_t timeMs) {
  const std::time_t seconds = std::time_t(FloorTo(timeMs, kSecond) / kSecond);
  // One thread: the static result is copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  const std::tm utc = *std::gmtime(&seconds);
  return OffsetMinutes(local, utc);
}
