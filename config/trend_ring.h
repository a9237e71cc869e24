// TrendRing: the readings the trend window shows, the last 60 minutes of
// the main window's one-second reading, in a ring of fixed size that is
// allocated once. Pure.
//
// A reading without values is a missed one; a value whose 32 bits are all
// set is a sensor fault. Both are kept, since the trend shows them (a gap,
// a red band) and the saved file lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/time_units.h"
#include "transmitter/transmitter_steps.h"

namespace trend {
constexpr int64_t kKeptMs = kMsPerHour;
// An hour at the one-second period, with room for the readings that
// connecting and checking "Číst" add in between.
constexpr size_t kCapacity = 2 * 3600;
// The main window reads once a period while "Číst" is checked. Readings
// further apart than kGapMs have a time without readings between them: a
// reading late by the timer's jitter still joins its neighbours, one after
// a missed period does not.
constexpr int64_t kReadingPeriodMs = 1000;
constexpr int64_t kGapMs = kReadingPeriodMs * 5 / 2;
}  // namespace trend

// Now, for a reading's time.
int64_t TrendNowMs();

struct TrendReading {
  int64_t timeMs = 0;                 // since 1970-01-01 UTC
  std::optional<Measurement> values;  // none: missed
};

class TrendRing {
 public:
  explicit TrendRing(size_t capacity = trend::kCapacity);

  // Drops what is more than kKeptMs older than `reading`, and the oldest
  // when the ring is full. A reading older than the last one (the clock was
  // set back) starts the ring anew: the time axis could not show both.
  void Add(const TrendReading& reading);
  void Clear();
  // The transmitter the readings come from: another serial number than the
  // one before starts the ring anew.
  void TakeSerial(uint32_t serial);

  size_t Size() const { return count; }
  // 0 is the oldest.
  const TrendReading& At(size_t index) const { return slots[(first + index) % slots.size()]; }
  // The index of the first reading at or after `timeMs`; Size() when none.
  size_t FirstFrom(int64_t timeMs) const;

 private:
  void DropOldest() {
    first = (first + 1) % slots.size();
    --count;
  }

  std::vector<TrendReading> slots;
  size_t first = 0;
  size_t count = 0;
  std::optional<uint32_t> serial;
};
