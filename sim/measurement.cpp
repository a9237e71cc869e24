#include "sim/measurement.h"

#include <algorithm>
#include <cmath>

#include "sim/register_words.h"

namespace sim {

const SensorType* SelectSensor(const SensorCatalogue& catalogue, uint16_t code,
                               float lowerResistance) {
  const SensorType* chosen = nullptr;
  double bestDistance = 0;
  catalogue.ForEach([&](const SensorType& type) {
    if (type.Code() != int32_t(code)) return;
    const double distance =
        std::fabs(double(type.ResistanceAt(float(type.MinTemp()))) - lowerResistance);
    // A NaN distance is never nearer: the first candidate stays.
    if (chosen == nullptr || distance < bestDistance) {
      chosen = &type;
      bestDistance = distance;
    }
  });
  return chosen;
}

TemperatureSpan CatalogueTemperatures(const SensorCatalogue& catalogue) {
  TemperatureSpan span = {INT32_MAX, INT32_MIN};
  catalogue.ForEach([&](const SensorType& type) {
    span.lowest = std::min(span.lowest, type.MinTemp());
    span.highest = std::max(span.highest, type.MaxTemp());
  });
  return span;
}

// The microcontroller has no fused multiply-add and no wider float: each
// product and each sum is rounded to single. This file is built with
// -ffp-contract=off (sim/CMakeLists.txt) so that the compiler fuses no
// multiply with its add, and the volatile steps keep every intermediate a
// stored single even where an optimiser would carry it wider.
float EvaluateTable(const SensorTable& table, float resistance) {
  volatile float value = table.a[kSensorTableSize - 1];
  for (int j = kSensorTableSize - 2; j >= 0; --j) {
    volatile float product = value * resistance;
    value = product + table.a[j];
  }
  return value;
}

Reading ReadSensor(const SensorType* sensor, const CvdCurve* own, const SensorTable& table,
                   float temperature) {
  if (sensor == nullptr) return kSensorFault;
  const float resistance =
      own != nullptr ? own->ResistanceAt(temperature) : sensor->ResistanceAt(temperature);
  const float reported = EvaluateTable(table, resistance);
  return {BitsOfSingle(reported), BitsOfSingle(resistance)};
}

}  // namespace sim
