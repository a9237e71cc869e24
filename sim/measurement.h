// The transmitter's measurement: a simulated temperature seen through the
// configured sensor's characteristic (giving the resistance), turned back
// into a temperature through the coefficient table written into the
// transmitter. A wrongly written table shows as a wrong temperature.
#pragma once

#include <cstdint>

#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_table.h"

namespace sim {

struct Reading {
  uint32_t temperatureBits;
  uint32_t resistanceBits;
};

// Both values all ones: what a broken sensor or an unknown sensor code gives.
constexpr Reading kSensorFault = {0xFFFFFFFFu, 0xFFFFFFFFu};

// The catalogue type with `code` whose resistance at the bottom of its range
// is nearest `lowerResistance` (the 100 or the 1000 ohm version); the first
// with that code when none is nearer. Null for an unknown code.
const SensorType* SelectSensor(const SensorCatalogue& catalogue, uint16_t code,
                               float lowerResistance);

// a0 + a1 r + ... + a9 r^9 by Horner's rule in double.
double EvaluateTable(const SensorTable& table, double resistance);

Reading ReadSensor(const SensorType* sensor, const SensorTable& table, float temperature);

}  // namespace sim
