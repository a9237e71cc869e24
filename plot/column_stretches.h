// A series' pixel column as its readings come: the stretches of its values
// between the places where its line may break, each keeping only its
// minimum and maximum and when they came, so that a column's memory does
// not grow with the readings in it. Where a stretch meets the one before,
// it keeps the time since the reading before it: whether that is a gap is
// known only once the series' usual interval is (plot_columns.h). A column
// keeps at most kStretchesPerColumn stretches; past them, the two met
// across the shortest interval are one. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The order of a series' readings: their time, then the order they came
// in (of equal times, the log's own order).
struct ReadingKey {
  int64_t ms = 0;
  uint64_t arrival = 0;
  bool operator<(const ReadingKey& other) const {
    return ms != other.ms ? ms < other.ms : arrival < other.arrival;
  }
  bool operator<=(const ReadingKey& other) const { return !(other < *this); }
};

// The join of a stretch after a reading without a value, or the first.
constexpr int64_t kBreak = -1;
// More breaks than a column of a real log has; more than these in one
// column are drawn as one stretch.
constexpr size_t kStretchesPerColumn = 8;

struct Stretch {
  double low = 0, high = 0;
  ReadingKey lowAt, highAt;  // the first reading of each value
  int64_t joinMs = kBreak;   // the time since the reading before, or kBreak
  bool alone = false;        // the reading after it never joins it

  static Stretch Of(double value, ReadingKey at, int64_t joinMs, bool alone);
  // The values of the stretch that follows this one, taken into it.
  void Take(const Stretch& later);
  // Whether the low value came first (or is the high one as well).
  bool LowFirst() const { return lowAt <= highAt; }
  ReadingKey First() const { return lowAt < highAt ? lowAt : highAt; }
};

// Whether `stretch` goes on from `before` for a gap of `gapMs` (0: none).
bool Joins(const Stretch& before, const Stretch& stretch, int64_t gapMs);

// What a time has no fault in it.
constexpr int64_t kNoFault = INT64_MAX;

struct PlotColumn {
  std::vector<Stretch> stretches;  // in order
  int64_t faultMs = kNoFault;      // the first fault's time

  // A value that goes on in this column, or starts it.
  void Add(const Stretch& stretch);
  // The next column's stretches after these.
  void Take(const PlotColumn& later);
};
