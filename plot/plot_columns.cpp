#include "plot/plot_columns.h"

#include <algorithm>

int ColumnSpan::ColumnOf(int64_t utcMs) const {
  const int64_t at = std::clamp<int64_t>(utcMs, fromMs, toMs) - fromMs;
  const int64_t column = int64_t((double(at) / double(toMs - fromMs)) * count);
  return int(std::min<int64_t>(column, count - 1));
}

int64_t GapMs(const PlotSeries& series) {
  std::vector<int64_t> intervals;
  for (size_t i = 1; i < series.points.size(); ++i)
    intervals.push_back(series.points[i].utcMs - series.points[i - 1].utcMs);
  if (intervals.empty()) return 0;
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  return kGapIntervals * std::max<int64_t>(intervals[intervals.size() / 2], 1);
}

namespace {

// The values of one column of a run as they come.
struct ColumnBuilder {
  int column = -1;
  double min = 0, max = 0;
  bool minFirst = true;

  void Start(int at, double value) {
    column = at;
    min = max = value;
    minFirst = true;
  }
  void Take(double value) {
    if (value < min) {
      min = value;
      minFirst = false;  // the maximum came before it
    } else if (value > max) {
      max = value;
      minFirst = true;
    }
  }
  ColumnValues Values() const {
    return minFirst ? ColumnValues{column, min, max} : ColumnValues{column, max, min};
  }
};

}  // namespace

ReducedSeries ReduceSeries(const PlotSeries& series, const ColumnSpan& span) {
  ReducedSeries reduced;
  const int64_t gapMs = GapMs(series);
  ColumnBuilder building;
  bool broken = true;  // the next value starts a run
  int64_t lastMs = 0;
  auto close = [&] {
    if (building.column >= 0) reduced.runs.back().push_back(building.Values());
    building.column = -1;
  };
  for (const SeriesPoint& point : series.points) {
    const int column = span.ColumnOf(point.utcMs);
    if (gapMs > 0 && point.utcMs - lastMs > gapMs) broken = true;
    lastMs = point.utcMs;
    if (point.flag != ValueFlag::kNone) {
      if (point.flag == ValueFlag::kFault &&
          (reduced.faultColumns.empty() || reduced.faultColumns.back() != column)) {
        reduced.faultColumns.push_back(column);
      }
      broken = true;
      continue;
    }
    if (broken) {
      close();
      reduced.runs.emplace_back();
      building.Start(column, point.value);
      broken = false;
    } else if (column != building.column) {
      close();
      building.Start(column, point.value);
    } else {
      building.Take(point.value);
    }
  }
  close();
  return reduced;
}
