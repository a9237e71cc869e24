// The tests' own Callendar-Van Dusen arithmetic, apart from the library's:
// long double throughout, inverted by plain bisection.
#pragma once

#include "matching/cvd_curve.h"
#include "transmitter/sensor_table.h"

inline long double IndependentResistance(const CvdCurve& c, long double t) {
  long double r = c.r0 * (1.0L + c.a * t + c.b * t * t);
  // The cubic term counts only below 0 °C: for a 100 ohm IEC curve at -200 °C it takes about 1.0
  // ohm from 19.52, leaving 18.52.
  if (t < 0) r += c.r0 * c.c * (t - 100.0L) * t * t * t;
  return r;
}

inline long double IndependentTemperature(const CvdCurve& c, long double r, long double low,
                                          long double high) {
  // The curve must rise from low to high; a resistance outside the bracket ends at the nearer end.
  for (int k = 0; k < 200; ++k) {
    long double mid = 0.5L * (low + high);
    if (IndependentResistance(c, mid) < r)
      low = mid;
    else
      high = mid;
  }
  return 0.5L * (low + high);
}

inline long double LongHorner(const SensorTable& table, long double r) {
  long double sum = 0;
  for (int k = kSensorTableSize - 1; k >= 0; --k)
    sum = sum * r + table.a[k];
  return sum;
}
