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

// What a refused curve or range was refused for, so that a tool can say it
// in its own words.
enum class MatchRefusal {
  kNone,
  kR0,  // outside kR0Band; and so on for A, B and C
  kA,
  kB,
  kC,
  kRangeOutside,  // an end of the range outside the family's
  kRangeOrder,    // the range's start not below its end
  kNotRising,     // the resistance stops rising within the range
  kTableError,    // the best table is off by more than kTableErrorLimit
};

struct MatchedSensor {
  bool made;  // else `refusal` says why
  std::string refusal;
  MatchRefusal refusalKind;
  // The value refused: the constant, the range's end that is outside, the
  // start, the temperature where the curve stops rising, the table's error.
  double refusedValue;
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
