// A calibrated sensor's own curve over a range, made into what the
// transmitter holds: the table fitted to the curve, the resistances at the
// range's ends and the code of the catalogue family nearest the curve.
// Everything is checked here, before anything is sent.
#pragma once

#include <string>

#include "matching/cvd_curve.h"
#include "matching/table_fit.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_setting.h"

struct MatchedSensor {
  bool made;  // else `refusal` says why
  std::string refusal;
  CvdCurve curve;
  double low, high;  // °C, the range
  TableFit fit;
  // The nearest catalogue type: its family's code is written, and its
  // range bounds the table's.
  const SensorType* family;
  SensorSetting setting;  // what the change writes
};

// The catalogue type whose characteristic is nearest `curve`'s shape (the
// family), of the nominal resistance nearest R0 (the 100 or 1000 ohm class).
const SensorType& NearestFamily(const CvdCurve& curve, const SensorCatalogue& catalogue);

MatchedSensor MatchSensor(const CvdCurve& curve, double low, double high,
                          const SensorCatalogue& catalogue);
// Over the family's whole range.
MatchedSensor MatchSensor(const CvdCurve& curve, const SensorCatalogue& catalogue);

// "R0 100.021 Ohm, A 3.9081e-3, B -5.775e-7, C -4.183e-12": as a
// certificate gives them; C only when it is not 0 or `withC`.
std::string CurveText(const CvdCurve& curve, bool withC = false);
// "3.9081e-3", with `digits` after the point; "0" for 0.
std::string ScientificText(double value, int digits);
