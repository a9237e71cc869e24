// All the series of a `zv3 plot` picture reduced as the readings come
// (series_reduction.h), and the span of the readings. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot/plot_series.h"
#include "plot/series_reduction.h"

// The span from the first reading to the last, and whether any has a value
// or a fault to show.
struct ReadingSpan {
  int64_t fromMs = INT64_MAX, toMs = INT64_MIN;
  bool shown = false;
  void Add(int64_t utcMs, ValueFlag flag);
};

class PlotReduction {
 public:
  // Over `span` when it is known, else over a span that grows with the
  // readings, for `pixels` columns.
  PlotReduction(PlotQuantity quantity, const std::optional<ColumnSpan>& span, int pixels)
      : quantity(quantity), span(span), pixels(pixels) {}

  // A reading of the series at `index` (SeriesNames), in time order.
  void Add(size_t index, const LoggedReading& reading);
  // The series with readings, in the order of their index, over `span`.
  std::vector<PlottedSeries> Series(const std::vector<std::string>& names,
                                    const ColumnSpan& span) const;
  size_t StoredStretches() const;

 private:
  PlotQuantity quantity;
  std::optional<ColumnSpan> span;
  int pixels;
  std::vector<std::optional<SeriesReduction>> series;
};
