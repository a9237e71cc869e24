// What a sensor change writes into the transmitter after its unlock: the
// resistances at the ends of the sensor's range, its coefficient table and
// its code, in that order. A catalogue type's, or a matched sensor's own.
#pragma once

#include <cstdint>

#include "transmitter/sensor_table.h"

// The resistances in ohms at the ends of a sensor's range (registers
// 768-771).
struct ResistanceRange {
  float lower, upper;
};

struct SensorSetting {
  ResistanceRange range;
  SensorTable table;
  uint16_t code;
};

// Bit for bit, as a read-back must find what was written: -0 is not +0,
// and a NaN equals the NaN of its own bits.
inline bool SameBits(const SensorTable& a, const SensorTable& b) {
  for (int j = 0; j < kSensorTableSize; ++j) {
    if (BitsOfSingle(a.a[j]) != BitsOfSingle(b.a[j])) return false;
  }
  return true;
}

inline bool SameBits(const ResistanceRange& a, const ResistanceRange& b) {
  return BitsOfSingle(a.lower) == BitsOfSingle(b.lower) &&
         BitsOfSingle(a.upper) == BitsOfSingle(b.upper);
}
