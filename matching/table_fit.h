// The transmitter's table for one sensor's own curve over a range: of the
// polynomials of degree 1 to 9 in R, each near-minimax in double and then
// rounded to singles, the one with the least error as the transmitter
// evaluates it.
#pragma once

#include <string>

#include "matching/cvd_curve.h"
#include "transmitter/sensor_table.h"

// The most a table may be off the curve anywhere in its range.
constexpr double kTableErrorLimit = 0.05;  // °C
constexpr int kMaxTableDegree = kSensorTableSize - 1;

struct TableFit {
  bool made;  // else `refusal` says why
  std::string refusal;
  SensorTable table;  // coefficients above `degree` are 0
  int degree;
  double maxError;                            // °C, at the transmitter's singles
  double worstTemp;                           // °C, where maxError is
  double errorOfDegree[kMaxTableDegree + 1];  // each candidate's, [0] unused
};

// `limit`: the error above which no table is made, kTableErrorLimit for the
// transmitter; a stricter one for a range that must be read closer.
TableFit FitTable(const CvdCurve& curve, double tMin, double tMax, double limit = kTableErrorLimit);
