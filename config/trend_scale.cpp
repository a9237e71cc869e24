#include "config/trend_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"

namespace {

// Each side of the values gets this part of their span.
constexpr double kMarginPart = 0.05;
// A value a rounding error away from a step counts as on it.
constexpr double kOnStep = 1e-9;
constexpr double kRoundFactors[] = {1, 2, 5};
constexpr int kFactorCount = int(std::size(kRoundFactors));

// The n-th round step from 10^exponent on: 1, 2, 5, 10, 20, 50 ...
double RoundStep(int exponent, int n) {
  return kRoundFactors[n % kFactorCount] * std::pow(10.0, exponent + n / kFactorCount);
}

int DecimalsOf(double step) { return std::max(0, int(std::ceil(-std::log10(step) - kOnStep))); }

}  // namespace

bool IsTrendFault(float value) { return BitsOfSingle(value) == zv3::kNoValueBits; }

bool IsTrendNumber(float value) { return std::isfinite(value); }

TrendSummary Summarise(const TrendRing& ring, size_t from, float Measurement::*value) {
  TrendSummary summary;
  double sum = 0;
  for (size_t i = from; i < ring.Size(); ++i) {
    const TrendReading& reading = ring.At(i);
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
  const double wanted = (high - low) / maxIntervals;
  const int exponent = int(std::floor(std::log10(wanted)));
  ValueAxis axis;
  for (int n = 0;; ++n) {
    axis.step = RoundStep(exponent, n);
    if (axis.step < wanted * (1 - kOnStep)) continue;
    axis.low = std::floor(low / axis.step + kOnStep) * axis.step;
    axis.high = std::ceil(high / axis.step - kOnStep) * axis.step;
    if (axis.Intervals() <= maxIntervals) break;
  }
  axis.decimals = DecimalsOf(axis.step);
  return axis;
}
