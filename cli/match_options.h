// The options of zv3 set that give a matched sensor's own curve, for
// --sensor cvd: the Callendar-Van Dusen constants of its calibration
// certificate, or the older alpha, delta and beta, or the calibration
// points themselves; and the range its table is made for.
#pragma once

#include <optional>
#include <string>

#include "cmdline/option_rules.h"
#include "matching/curve_fit.h"
#include "matching/matched_sensor.h"

// --sensor cvd: the sensor setting's value for a matched sensor.
constexpr char kMatchedSensorName[] = "cvd";

struct TemperatureRange {
  double low, high;  // °C
};

struct MatchOptions {
  std::optional<double> r0, a, b, c;
  std::optional<double> alpha, delta, beta;
  std::string pointsFile;
  std::optional<TemperatureRange> range;  // absent: the family's

  bool Given() const;
};

cmdline::Rules<MatchOptions> MatchRules();

// Whether the options make one curve, by one of the three forms; false with
// `error`. Pure.
bool CheckMatch(const MatchOptions& options, std::string& error);

// The sensor they give: its curve (fitted to the points, read from their
// file, whose fit `pointsFit` then tells) and its table over the range.
// False with `error`, which names the value refused.
bool MakeMatch(const MatchOptions& options, const SensorCatalogue& catalogue,
               MatchedSensor& matched, std::optional<CurveFit>& pointsFit, std::string& error);

// The calibration points of a CSV text (temperature_c,resistance_ohm, one
// point a line, a header and '#' comments allowed); false with `error`
// naming `name`:LINE.
bool ReadCalibrationPoints(const std::string& csv, const std::string& name,
                           std::vector<CalibrationPoint>& points, std::string& error);

// What the matched sensor is and what it writes, as zv3 set tells it
// before it writes: the curve, the range, the table with its degree and
// error, and the registers' values.
std::string MatchReport(const MatchedSensor& matched, const std::optional<CurveFit>& pointsFit);
