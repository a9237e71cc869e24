// The trend's time axis: the spans it offers, and its ticks at round steps
// of local time, labelled "hh:mm:ss" or, from steps of a minute on,
// "hh:mm". Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/trend_ring.h"

namespace trend {
// The spans of the combo box, in its order.
constexpr int kSpanMinutes[] = {1, 10, 60};
constexpr int kDefaultSpanRow = 1;   // 10 minutes
constexpr size_t kTickTextSize = 9;  // "hh:mm:ss" and the terminator
}  // namespace trend

struct TimeTick {
  int64_t timeMs = 0;  // UTC
  char text[trend::kTickTextSize] = {};
};

// The ticks of the span of `spanMs` that ends at `endMs`, first to last, at
// the smallest round step that gives at most `maxTicks` ticks wherever the
// span ends (at least 1).
// `offsetMinutes` is how far local time is ahead of UTC.
std::vector<TimeTick> TimeTicks(int64_t endMs, int64_t spanMs, int offsetMinutes, int maxTicks);

// How far local time is ahead of UTC at `timeMs`, in minutes.
int LocalOffsetMinutes(int64_t timeMs);
