// One series of zv3 plot reduced to pixel columns as its readings come, in
// time order, so that its memory is its columns', however long the log:
// its min, max and mean, its faults, the usual interval between its
// readings and its columns' stretches of values. Pure.
//
// The span is known before the readings come (a log read twice, or --from
// and --to both given), or it grows with them: the columns then start at
// the first reading, a millisecond each, and each time a reading falls
// outside them, pairs of columns become one and the span doubles. At the
// end they are the picture's columns, each at the column of its first
// reading; being finer than those, a reading is then at most one column
// off. A reading earlier than one already taken (logs that overlap, a
// clock set back) is drawn where it belongs, but no line leads to it or
// from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plot/interval_median.h"
#include "plot/plot_columns.h"
#include "plot/plot_series.h"

// The columns of a growing span, for each of the picture's.
constexpr int kGrowingColumnsPerPixel = 2;

struct PlottedSeries {
  std::string name;
  SeriesStats stats;
  ReducedSeries reduced;
  size_t faults = 0;  // stretches of fault readings one after another
  size_t readings = 0;
};

class SeriesReduction {
 public:
  // Over `span`, known before the readings come.
  explicit SeriesReduction(const ColumnSpan& span);
  // Over a span that grows with the readings, for `pixels` columns.
  explicit SeriesReduction(int pixels);

  void Add(int64_t utcMs, double value, ValueFlag flag);
  // The series over `span` (the one given, or the readings' own).
  PlottedSeries Result(std::string name, const ColumnSpan& span) const;
  // What is kept: the columns' stretches, at most kStretchesPerColumn each.
  size_t StoredStretches() const;
  size_t Readings() const { return readings; }

 private:
  // The column of a time, the growing span widened to hold it.
  size_t ColumnOf(int64_t utcMs);
  // Pairs of columns as one; the old span the upper half of the new, or
  // the lower.
  void Widen(bool downwards);

  std::optional<ColumnSpan> known;
  int64_t fromMs = 0, stepMs = 1;  // of a growing span
  std::vector<PlotColumn> columns;

  size_t readings = 0;
  int64_t latestMs = 0;
  bool afterBreak = false;  // the last reading had no value
  bool inFault = false;     // the last reading was a fault
  size_t faults = 0;
  size_t values = 0;
  double low = 0, high = 0, sum = 0;
  IntervalMedian intervals;
};
