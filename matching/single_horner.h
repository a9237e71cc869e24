// The transmitter's evaluation of its table: Horner's rule on singles, each
// product and sum rounded to single as the microcontroller's are.
#pragma once

#include <cmath>

#include "transmitter/sensor_table.h"

float SingleHorner(const SensorTable& table, float resistance);

// A table's largest error against a characteristic over resistances
// [rLow, rHigh], at the transmitter's singles.
struct TableError {
  double maxError;     // °C
  double temperature;  // °C, where it is largest
};

constexpr int kMeasuredPoints = 4001;

// `exactTemperature(r)` gives the characteristic's temperature at r ohms;
// the resistances are singles, as the transmitter measures them, kept
// within [rLow, rHigh].

template <typename Inverse>
TableError MeasureTable(const SensorTable& table, double rLow, double rHigh,
                        Inverse exactTemperature) {
  TableError worst{0.0, exactTemperature(rLow)};
  for (int k = 0; k < kMeasuredPoints; ++k) {
    float r = static_cast<float>(rLow + (rHigh - rLow) * k / (kMeasuredPoints - 1));
    if (r < rLow) r = std::nextafter(r, INFINITY);
    if (r > rHigh) r = std::nextafter(r, -INFINITY);
    double exact = exactTemperature(static_cast<double>(r));
    double error = static_cast<double>(SingleHorner(table, r)) - exact;
    if (!(std::fabs(error) <= worst.maxError)) {
      worst.maxError = std::isnan(error) ? INFINITY : std::fabs(error);
      worst.temperature = exact;
    }
  }
  return worst;
}
