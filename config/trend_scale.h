// The numbers of a trend pane: the statistics of one value over the span
// shown, and its value axis at round steps (1, 2 or 5 times a power of ten)
// with a margin around the values. Pure.
#pragma once

#include <cstddef>
#include <optional>

#include "config/trend_ring.h"

// A value that is drawn: neither a fault (all 32 bits set) nor a NaN or an
// infinity.
bool IsTrendNumber(float value);
bool IsTrendFault(float value);

struct TrendSummary {
  size_t count = 0;  // readings with a number
  double min = 0;
  double max = 0;
  double mean = 0;
  // The last reading's value, a fault included; none when it was missed.
  std::optional<float> last;
};

// Of `value` in the readings from index `from` on.
TrendSummary Summarise(const TrendRing& ring, size_t from, float Measurement::*value);

struct ValueAxis {
  double low = 0;
  double high = 1;
  double step = 0.2;
  int decimals = 1;  // enough for the step
  int Intervals() const;
};

// The axis for the values `summary` found, with at most `maxIntervals`
// steps (at least 1). A flat line or a single point gets a span of
// kMinTrendSpan around it; a span without numbers the axis 0 to 1.
constexpr double kMinTrendSpan = 0.1;
ValueAxis RoundAxis(const TrendSummary& summary, int maxIntervals);
