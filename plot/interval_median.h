// The usual time between a series' readings, the median of the intervals,
// found as they come: each interval is counted by its length, so the
// memory is the number of lengths a log has, not the number of readings (a
// log at 1 s has a few dozen, its jitter). Past kMaxIntervalLengths
// lengths, they are counted in coarser steps of 2, 4, 8... ms, and the
// median is then the middle of its step. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// Far more lengths than a log at any interval has.
constexpr size_t kMaxIntervalLengths = 4096;

class IntervalMedian {
 public:
  void Add(int64_t intervalMs);
  // The interval at the middle of the ordered intervals (the later of the
  // two middle ones for an even count); 0 without any.
  int64_t Median() const;
  size_t Lengths() const { return counts.size(); }

 private:
  std::map<int64_t, uint64_t> counts;  // by the interval's step
  int stepBits = 0;                    // counted in steps of 2^stepBits ms
  uint64_t total = 0;
};
