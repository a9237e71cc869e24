/*
 * Places times in pixel columns and turns the columns' stretches into runs of line. Resolve
 * applies the gap twice: to merge stretches within a column, then to see whether its first goes on
 * from the last column that had any.
 */
#include "plot/plot_columns.h"

#include <algorithm>

int ColumnSpan::ColumnOf(int64_t utcMs) const {
  const int64_t at = std::clamp<int64_t>(utcMs, fromMs, toMs) - fromMs;
  // Needs fromMs < toMs. Over 0 to 1000 ms in 100 columns, 505 ms falls in column 50; 1000 ms
  // gives 100, brought back to 99 below.
  const int64_t column = int64_t((double(at) / double(toMs - fromMs)) * count);
  return int(std::min<int64_t>(column, count - 1));
}

int64_t GapMs(int64_t medianMs, bool twoReadings) {
  // A median of 0 counts as 1 ms, since Joins takes a gap of 0 as no limit.
  return twoReadings ? kGapIntervals * std::max<int64_t>(medianMs, 1) : 0;
}

namespace {

ColumnValues ValuesOf(int column, const Stretch& stretch) {
  return stretch.LowFirst() ? ColumnValues{column, stretch.low, stretch.high}
                            : ColumnValues{column, stretch.high, stretch.low};
}

}  // namespace

ReducedSeries Resolve(const std::vector<PlotColumn>& columns, int64_t gapMs) {
  ReducedSeries reduced;
  const Stretch* before = nullptr;  // the last stretch drawn
  for (size_t at = 0; at < columns.size(); ++at) {
    const PlotColumn& column = columns[at];
    if (column.faultMs != kNoFault) reduced.faultColumns.push_back(int(at));
    // The stretches of the column that join are one value of a run.
    std::vector<Stretch> drawn;
    for (const Stretch& stretch : column.stretches) {
      if (!drawn.empty() && Joins(drawn.back(), stretch, gapMs)) {
        drawn.back().Take(stretch);
      } else {
        drawn.push_back(stretch);
      }
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
      // Within the column, what is left apart is broken.
      const bool goesOn = i == 0 && before != nullptr && Joins(*before, drawn[0], gapMs);
      if (!goesOn) reduced.runs.emplace_back();
      reduced.runs.back().push_back(ValuesOf(int(at), drawn[i]));
    }
    // `drawn` ends with this pass, so the pointer goes to the column's own last stretch, whose
    // `alone` the merged one shares.
    if (!column.stretches.empty()) before = &column.stretches.back();
  }
  return reduced;
}
