// A sensor's curve from its calibration points: R0, A and B by least
// squares, and C as well when some points lie below 0 °C (the only place C
// shapes the curve).
#pragma once

#include <string>

#include "matching/cvd_curve.h"

struct CalibrationPoint {
  double temperature;  // °C
  double resistance;   // ohms
};

constexpr int kLeastCalibrationPoints = 3;
// A point further than this from the fitted curve is told: a calibration
// bath is good to some hundredths of a kelvin, a misread value is not.
constexpr double kPointOffLimit = 0.05;  // °C

struct CurveFit {
  bool made;  // else `refusal` says why
  std::string refusal;
  CvdCurve curve;
  bool fittedC;
  double residualOhms;  // largest |R - R(T)| over the points
  double residualTemp;  // the same in °C, through the curve's slope
  int worstPoint;       // index of the point where residualOhms is
};

// Without `withC`, C stays 0 whatever the points.
CurveFit FitCurve(const CalibrationPoint* points, int count, bool withC = true);
