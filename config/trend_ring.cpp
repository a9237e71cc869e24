/*
 * Keeps readings in time order by clearing the ring when a time falls, which FirstFrom's binary
 * search relies on. Clearing resets the indexes only; the slots stay allocated.
 */
#include "config/trend_ring.h"

#include <chrono>

int64_t TrendNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// At least one slot, as indexes are taken modulo the size.
TrendRing::TrendRing(size_t capacity) : slots(capacity == 0 ? 1 : capacity) {}

void TrendRing::Add(const TrendReading& reading) {
  if (count > 0 && reading.timeMs < At(count - 1).timeMs) Clear();
  while (count > 0 && reading.timeMs - At(0).timeMs > trend::kKeptMs)
    DropOldest();
  if (count == slots.size()) DropOldest();
  slots[(first + count) % slots.size()] = reading;
  ++count;
}

void TrendRing::Clear() {
  first = 0;
  count = 0;
}

void TrendRing::TakeSerial(uint32_t number) {
  // The first number clears nothing.
  if (serial && *serial != number) Clear();
  serial = number;
}

size_t TrendRing::FirstFrom(int64_t timeMs) const {
  // The times rise along the ring.
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (At(middle).timeMs < timeMs) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}
