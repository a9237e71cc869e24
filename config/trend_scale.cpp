/*
 * Reduces one value of the readings to its figures, then fits an axis with round steps around
 * them. Summarise sorts out missed readings, faults and other non-finite values, so RoundAxis sees
 * finite limits whenever the count is not zero.
 */
#include "config/trend_scale.h"

#include <algorithm>
#include <cmath>

#include "readings/round_steps.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"

namespace {

// Each side of the values gets this part of their span.
constexpr double kMarginPart = 0.05;
// A value a rounding error away from a step counts as on it.
constexpr double kOnStep = 1e-9;

}  // namespace

// Compares bits, not floats: with all bits set the value is a NaN, which equals nothing, itself
// included.
bool IsTrendFault(float value) { return BitsOfSingle(value) == zv3::kNoValueBits; }

bool IsTrendNumber(float value) { return std::isfinite(value); }

TrendSummary Summarise(const TrendRing& ring, size_t from, float Measurement::*value) {
  TrendSummary summary;
  double sum = 0;
  for (size_t i = from; i < ring.Size(); ++i) {
    const TrendReading& reading = ring.At(i);
    // Reset on each round, so a missed reading at the end leaves none rather than an older value.
    summary.last.reset();
    if (!reading.values) continue;
    const float v = (*reading.values).*value;
    summary.last = v;
    if (!IsTrendNumber(v)) continue;
    summary.min = summary.count == 0 ? v : std::min(summary.min, double(v));
    summary.max = summary.count == 0 ? v : std::max(summary.max, double(v));
    sum += v;
    ++summary.count;
  }
  if (summary.count > 0) summary.mean = sum / double(summary.count);
  return summary;
}

// Rounded, since the quotient can fall just short of a whole number and truncation would lose an
// interval.
int ValueAxis::Intervals() const { return int(std::lround((high - low) / step)); }

ValueAxis RoundAxis(const TrendSummary& summary, int maxIntervals) {
  if (summary.count == 0) return ValueAxis();
  maxIntervals = std::max(1, maxIntervals);
  double low = summary.min, high = summary.max;
  if (high - low < kMinTrendSpan) {
    const double middle = (low + high) / 2;
    low = middle - kMinTrendSpan / 2;
    high = middle + kMinTrendSpan / 2;
  }
  const double margin = (high - low) * kMarginPart;
  low -= margin;
  high += margin;
  // A flat 21.5 is by now 21.445 to 21.555. With three intervals at most, step 0.05 gives 21.40 to
  // 21.60, which is four, so step 0.1 follows and gives two.
  ValueAxis axis;
  // Whole steps may take one more interval than the values: then the next.
  for (axis.step = RoundStepAtLeast((high - low) / maxIntervals);;
       axis.step = NextRoundStep(axis.step)) {
    axis.low = std::floor(low / axis.step + kOnStep) * axis.step;
    axis.high = std::ceil(high / axis.step - kOnStep) * axis.step;
    if (axis.Intervals() <= maxIntervals) break;
  }
  axis.decimals = DecimalsOfStep(axis.step);
  return axis;
}
