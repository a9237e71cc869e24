// A series reduced to the picture's pixel columns, so that a picture of a
// long log stays small: each column keeps the minimum and the maximum of
// its values, in the order they came, so that a spike is never lost, and
// whether a fault fell into it. Pure.
//
// The line breaks where the series has no value (a missed, offline or nan
// reading, a fault) and where its readings stop for longer than
// kGapIntervals of their usual interval (the median): each stretch of
// values between breaks is a run of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "plot/column_stretches.h"

// Readings further apart than this many usual intervals leave a gap.
constexpr int64_t kGapIntervals = 3;

// The time span of the picture over `count` columns.
struct ColumnSpan {
  int64_t fromMs = 0, toMs = 0;  // toMs > fromMs
  int count = 1;
  int ColumnOf(int64_t utcMs) const;
};

// One column of a run: its values in the order they came, the smaller
// first or the larger first (equal when it holds one value).
struct ColumnValues {
  int column = 0;
  double first = 0, second = 0;
};

using ColumnRun = std::vector<ColumnValues>;

struct ReducedSeries {
  std::vector<ColumnRun> runs;
  std::vector<int> faultColumns;  // in order, each once
};

// The time between readings that leaves a gap, for a series whose usual
// interval is `medianMs`; 0 (no gap) for a series of fewer than two
// readings.
int64_t GapMs(int64_t medianMs, bool twoReadings);

// The runs of `columns`, one a pixel column, broken where the stretches do
// not join for `gapMs`.
ReducedSeries Resolve(const std::vector<PlotColumn>& columns, int64_t gapMs);
