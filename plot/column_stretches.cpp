#include "plot/column_stretches.h"

#include <algorithm>

Stretch Stretch::Of(double value, ReadingKey at, int64_t joinMs, bool alone) {
  return {value, value, at, at, joinMs, alone};
}

void Stretch::Take(const Stretch& later) {
  // The first of equal values is kept, as the one drawn at its place.
  if (later.low < low || (later.low == low && later.lowAt < lowAt)) {
    low = later.low;
    lowAt = later.lowAt;
  }
  if (later.high > high || (later.high == high && later.highAt < highAt)) {
    high = later.high;
    highAt = later.highAt;
  }
  alone = later.alone;
}

bool Joins(const Stretch& before, const Stretch& stretch, int64_t gapMs) {
  return !before.alone && stretch.joinMs != kBreak && (gapMs == 0 || stretch.joinMs <= gapMs);
}

namespace {

// The interval a stretch is joined across to the one before; a break
// counts as the longest.
int64_t JoinOf(const Stretch& before, const Stretch& stretch) {
  return !before.alone && stretch.joinMs != kBreak ? stretch.joinMs : INT64_MAX;
}

}  // namespace

void PlotColumn::Add(const Stretch& stretch) {
  if (stretches.size() < kStretchesPerColumn) {
    if (stretches.empty()) stretches.reserve(kStretchesPerColumn);
    stretches.push_back(stretch);
    return;
  }
  // The shortest join is the least likely gap: of equal ones, the latest.
  size_t shortest = stretches.size();
  int64_t shortestMs = JoinOf(stretches.back(), stretch);
  for (size_t i = stretches.size() - 1; i > 0; --i) {
    const int64_t ms = JoinOf(stretches[i - 1], stretches[i]);
    if (ms < shortestMs) {
      shortest = i;
      shortestMs = ms;
    }
  }
  if (shortest == stretches.size()) {
    stretches.back().Take(stretch);
    return;
  }
  stretches[shortest - 1].Take(stretches[shortest]);
  stretches.erase(stretches.begin() + std::ptrdiff_t(shortest));
  stretches.push_back(stretch);
}

void PlotColumn::Take(const PlotColumn& later) {
  faultMs = std::min(faultMs, later.faultMs);
  for (const Stretch& stretch : later.stretches)
    Add(stretch);
}
