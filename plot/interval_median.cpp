/*
 * Counts intervals in an ordered map whose step doubles when it holds too many lengths, and walks
 * the counts up to the middle one.
 */
#include "plot/interval_median.h"

#include <utility>

void IntervalMedian::Add(int64_t intervalMs) {
  ++counts[intervalMs >> stepBits];
  ++total;
  while (counts.size() > kMaxIntervalLengths) {
    std::map<int64_t, uint64_t> coarser;
    for (const auto& [step, count] : counts)
      coarser[step >> 1] += count;
    counts = std::move(coarser);
    ++stepBits;
  }
}

int64_t IntervalMedian::Median() const {
  if (total == 0) return 0;
  uint64_t before = 0;
  const uint64_t middle = total / 2;  // the index nth_element would give
  for (const auto& [step, count] : counts) {
    if (before + count > middle) {
      // With stepBits 2, step 5 covers 20 to 23 ms and gives 20 + 2 = 22.
      const int64_t half = stepBits > 0 ? int64_t(1) << (stepBits - 1) : 0;
      return (step << stepBits) + half;
    }
    before += count;
  }
  return 0;
}
