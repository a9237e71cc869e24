/*
 * Folds the readings of one series into a fixed number of columns. Add updates the running
 * statistics and puts the reading into the column that ColumnOf finds, which on a growing span may
 * first call Widen to make the columns coarser. Result changes none of this: it regroups a growing
 * span into the picture's columns and leaves it to Resolve to join or break the line.
 */
#include "plot/series_reduction.h"

#include <algorithm>
#include <utility>

SeriesReduction::SeriesReduction(const ColumnSpan& span)
    : known(span), columns(size_t(span.count)) {}

SeriesReduction::SeriesReduction(int pixels) : columns(size_t(pixels) * kGrowingColumnsPerPixel) {}

size_t SeriesReduction::ColumnOf(int64_t utcMs) {
  if (known) return size_t(known->ColumnOf(utcMs));
  // Add has already counted this reading, so 1 means the first, which sets the origin.
  if (readings == 1) fromMs = utcMs;
  while (utcMs < fromMs)
    Widen(true);
  while ((utcMs - fromMs) / stepMs >= int64_t(columns.size()))
    Widen(false);
  return size_t((utcMs - fromMs) / stepMs);
}

void SeriesReduction::Widen(bool downwards) {
  const size_t half = columns.size() / 2;
  std::vector<PlotColumn> wider(columns.size());
  for (size_t i = 0; i < half; ++i) {
    PlotColumn& into = wider[downwards ? half + i : i];
    into = std::move(columns[2 * i]);
    into.Take(columns[2 * i + 1]);
  }
  // Moves by the old span, so it must come before stepMs doubles. With 4 columns of 1 ms from 100,
  // a reading at 98 makes fromMs 96 and stepMs 2, and falls into column 1.
  if (downwards) fromMs -= int64_t(columns.size()) * stepMs;
  stepMs *= 2;
  columns = std::move(wider);
}

void SeriesReduction::Add(int64_t utcMs, double value, ValueFlag flag) {
  ++readings;
  const bool inOrder = readings == 1 || utcMs >= latestMs;
  // A step back in time is left out, so no negative interval reaches the median.
  if (readings > 1 && inOrder) intervals.Add(utcMs - latestMs);
  const int64_t joinMs = readings == 1 || !inOrder || afterBreak ? kBreak : utcMs - latestMs;
  PlotColumn& column = columns[ColumnOf(utcMs)];
  if (flag == ValueFlag::kNone) {
    column.Add(Stretch::Of(value, {utcMs, readings}, joinMs, !inOrder));
    if (values++ == 0) low = high = value;
    low = std::min(low, value);
    high = std::max(high, value);
    sum += value;
  } else if (flag == ValueFlag::kFault) {
    column.faultMs = std::min(column.faultMs, utcMs);
    if (!inFault) ++faults;
  }
  // Set only now, because the code above needs both as the previous reading left them.
  afterBreak = flag != ValueFlag::kNone;
  inFault = flag == ValueFlag::kFault;
  latestMs = readings == 1 ? utcMs : std::max(latestMs, utcMs);
}

PlottedSeries SeriesReduction::Result(std::string name, const ColumnSpan& span) const {
  PlottedSeries series;
  series.name = std::move(name);
  series.faults = faults;
  series.readings = readings;
  series.stats.count = values;
  if (values > 0) {
    series.stats.min = low;
    series.stats.max = high;
    series.stats.mean = sum / double(values);
  }
  const int64_t gapMs = GapMs(intervals.Median(), readings > 1);
  if (known) {
    series.reduced = Resolve(columns, gapMs);
    return series;
  }
  std::vector<PlotColumn> pixels(size_t(span.count));
  for (const PlotColumn& column : columns) {
    int64_t firstMs = column.faultMs;
    for (const Stretch& stretch : column.stretches)
      firstMs = std::min(firstMs, stretch.First().ms);
    if (firstMs != kNoFault) pixels[size_t(span.ColumnOf(firstMs))].Take(column);
  }
  series.reduced = Resolve(pixels, gapMs);
  return series;
}

size_t SeriesReduction::StoredStretches() const {
  size_t stored = 0;
  for (const PlotColumn& column : columns)
    stored += column.stretches.size();
  return stored;
}
