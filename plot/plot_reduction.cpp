/*
 * Hands each reading to the reduction of its own series, created at that series' first reading,
 * and collects the finished series under the names that share their indices.
 */
#include "plot/plot_reduction.h"

#include <algorithm>

// The inverted start, INT64_MAX to INT64_MIN, lets the first reading set both ends.
void ReadingSpan::Add(int64_t utcMs, ValueFlag flag) {
  fromMs = std::min(fromMs, utcMs);
  toMs = std::max(toMs, utcMs);
  shown = shown || IsShown(flag);
}

void PlotReduction::Add(size_t index, const LoggedReading& reading) {
  // An index passed over stays empty, and Series and StoredStretches skip it.
  if (index >= series.size()) series.resize(index + 1);
  std::optional<SeriesReduction>& one = series[index];
  if (!one) {
    if (span) {
      one.emplace(*span);
    } else {
      one.emplace(pixels);
    }
  }
  const LoggedValue& value = PlottedValue(reading, quantity);
  one->Add(reading.utcMs, value.number, value.flag);
}

std::vector<PlottedSeries> PlotReduction::Series(const std::vector<std::string>& names,
                                                 const ColumnSpan& columns) const {
  std::vector<PlottedSeries> plotted;
  for (size_t i = 0; i < series.size() && i < names.size(); ++i) {
    if (series[i]) plotted.push_back(series[i]->Result(names[i], columns));
  }
  return plotted;
}

size_t PlotReduction::StoredStretches() const {
  size_t stored = 0;
  for (const std::optional<SeriesReduction>& one : series)
    stored += one ? one->StoredStretches() : 0;
  return stored;
}
