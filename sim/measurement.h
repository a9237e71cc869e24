// The transmitter's measurement: a simulated temperature seen through the
// configured sensor's characteristic (giving the resistance), turned back
// into a temperature through the coefficient table written into the
// transmitter. A wrongly written table shows as a wrong temperature.
#pragma once

#include <cstdint>

#include "sim/cvd_curve.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_table.h"

namespace sim {

struct Reading {
  uint32_t temperatureBits;
  uint32_t resistanceBits;
};

// The temperatures a sensor of the catalogue can be at, from the lowest
// bottom of a range to the highest top: what the simulated temperature may
// be. Beyond them a characteristic is no sensor's (far beyond, it leaves
// single precision, and the input filter would never recover).
struct TemperatureSpan {
  int32_t lowest;
  int32_t highest;
  bool Contains(double temperature) const {
    return temperature >= lowest && temperature <= highest;
  }
};
TemperatureSpan CatalogueTemperatures(const SensorCatalogue& catalogue);

// Both values all ones: what a broken sensor or an unknown sensor code gives.
constexpr Reading kSensorFault = {0xFFFFFFFFu, 0xFFFFFFFFu};

// The catalogue type with `code` whose resistance at the bottom of its range
// is nearest `lowerResistance` (the 100 or the 1000 ohm version); the first
// with that code when none is nearer. Null for an unknown code.
const SensorType* SelectSensor(const SensorCatalogue& catalogue, uint16_t code,
                               float lowerResistance);

// a0 + a1 r + ... + a9 r^9 by Horner's rule in single precision, a
// rounding at each step, as the transmitter's microcontroller computes it.
float EvaluateTable(const SensorTable& table, float resistance);

// The resistance of `own` when given, else of `sensor`'s family; a null
// `sensor` (an unknown code) is a fault either way.
Reading ReadSensor(const SensorType* sensor, const CvdCurve* own, const SensorTable& table,
                   float temperature);

}  // namespace sim
