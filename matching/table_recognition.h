// What a table that is in no catalogue entry stands for: the sensor curve
// fitted back from it over the range it was written for, and how far it is
// from the nearest catalogue type. So that a matched sensor in a
// transmitter is told by its R0, A and B.
#pragma once

#include <string>

#include "matching/cvd_curve.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_setting.h"

struct TableRecognition {
  bool fitted;  // a platinum curve was fitted back; else `why`
  std::string why;
  CvdCurve curve;
  double low, high;  // °C, the range, by the fitted curve at its resistances
  double fitError;   // °C, the largest between the table and `curve`
  // The catalogue type whose characteristic the table is nearest, and the
  // largest difference between them over the range (both null/NaN when the
  // range is no range).
  const SensorType* nearest;
  double difference;  // °C
};

// The table as the transmitter evaluates it, sampled over `range` and
// fitted to R0, A and B (and C where the range reaches below 0 °C).
TableRecognition RecognizeTable(const SensorTable& table, const ResistanceRange& range,
                                const SensorCatalogue& catalogue);

// "Pt 100 (3850), matched: R0 100.021 Ohm, A 3.9081e-3, B -5.775e-7,
// 0..150 °C, fitted within 0.0001 °C", or why no curve fits.
std::string RecognitionText(const TableRecognition& recognition);
// "up to 0.052 °C from Pt 100 (3850)".
std::string DifferenceText(const TableRecognition& recognition);
// A range end as the recognition gives it: to a hundredth of a kelvin,
// which a table's error within its limit does not blur.
double RoundedTemperature(double temperature);
