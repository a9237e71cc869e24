#include "matching/table_recognition.h"

#include <cmath>
#include <vector>

#include "matching/curve_fit.h"
#include "matching/matched_sensor.h"
#include "matching/number_words.h"
#include "matching/single_horner.h"

namespace {

constexpr int kSamples = 201;
// A C that improves the fit by less than this is not told by the table.
constexpr double kUntoldC = 0.001;  // K
// A curve fitted back may put a range's end a little beyond the family's
// span; its inverse is searched this far past it.
constexpr double kSearchMargin = 20.0;  // K

double Inverse(const CvdCurve& curve, double resistance) {
  return curve.TemperatureAt(resistance, kCurveMinTemp - kSearchMargin,
                             kCurveMaxTemp + kSearchMargin);
}

// The table's temperature at `resistance`, as the transmitter computes it.
double TableAt(const SensorTable& table, double resistance) {
  return SingleHorner(table, float(resistance));
}

// The largest |table - type| over [low, high] within the type's range, at
// the type's resistances; NaN when they do not meet.
double DifferenceFrom(const SensorType& type, const SensorTable& table, double low, double high) {
  low = std::fmax(low, type.MinTemp());
  high = std::fmin(high, type.MaxTemp());
  if (!(low < high)) return NAN;
  double worst = 0.0;
  for (int k = 0; k < kSamples; ++k) {
    const double t = low + (high - low) * k / (kSamples - 1);
    const double off = std::fabs(TableAt(table, type.ResistanceAt(float(t))) - t);
    if (!(off <= worst)) worst = std::isnan(off) ? INFINITY : off;
  }
  return worst;
}

// The largest |table - curve| over the sampled points, in °C.
double FitError(const CvdCurve& curve, const std::vector<CalibrationPoint>& points) {
  double worst = 0.0;
  for (const CalibrationPoint& point : points) {
    const double off = std::fabs(point.temperature - Inverse(curve, point.resistance));
    if (!(off <= worst)) worst = std::isnan(off) ? INFINITY : off;
  }
  return worst;
}

}  // namespace

double RoundedTemperature(double temperature) { return std::round(temperature * 100.0) / 100.0; }

TableRecognition RecognizeTable(const SensorTable& table, const ResistanceRange& range,
                                const SensorCatalogue& catalogue) {
  TableRecognition seen{};
  seen.difference = NAN;
  const double rLow = range.lower, rHigh = range.upper;
  if (!(rLow > 0.0 && rLow < rHigh && std::isfinite(rHigh))) {
    seen.why = Worded("the range %g..%g ohm is no range of resistances", rLow, rHigh);
    return seen;
  }
  std::vector<CalibrationPoint> points(kSamples);
  for (int k = 0; k < kSamples; ++k) {
    const double r = float(rLow + (rHigh - rLow) * k / (kSamples - 1));
    points[k] = {TableAt(table, r), r};
    if (!std::isfinite(points[k].temperature) ||
        (k > 0 && !(points[k].temperature > points[k - 1].temperature))) {
      seen.why = Worded("the table's temperature does not rise with the resistance at %g ohm", r);
      return seen;
    }
  }
  const double tLow = points.front().temperature, tHigh = points.back().temperature;
  // The catalogue type nearest over the range the table covers.
  catalogue.ForEach([&](const SensorType& type) {
    const double difference = DifferenceFrom(type, table, tLow, tHigh);
    if (difference < seen.difference || (std::isnan(seen.difference) && !std::isnan(difference))) {
      seen.difference = difference;
      seen.nearest = &type;
    }
  });
  const CurveFit fit = FitCurve(points.data(), kSamples);
  if (!fit.made && !(fit.curve.r0 > 0.0 && !CurveLimitsRefusal(fit.curve))) {
    seen.why = fit.refusal.empty() ? "no platinum curve fits the table" : fit.refusal;
    return seen;
  }
  seen.curve = fit.curve;
  seen.fitError = FitError(seen.curve, points);
  // C shapes the curve only far below 0 °C; where the table does not tell
  // it, the fit's C is noise, and the curve without it is as good.
  if (fit.fittedC) {
    const CurveFit plain = FitCurve(points.data(), kSamples, false);
    const double plainError = FitError(plain.curve, points);
    if (plain.curve.r0 > 0.0 && !CurveLimitsRefusal(plain.curve) &&
        plainError <= seen.fitError + kUntoldC) {
      seen.curve = plain.curve;
      seen.fitError = plainError;
    }
  }
  seen.low = RoundedTemperature(Inverse(seen.curve, rLow));
  seen.high = RoundedTemperature(Inverse(seen.curve, rHigh));
  seen.fitted = true;
  return seen;
}

std::string RecognitionText(const TableRecognition& seen) {
  if (!seen.fitted) return "no sensor curve fits: " + seen.why;
  std::string family = seen.nearest != nullptr ? std::string(seen.nearest->Name()) + ", " : "";
  return family + "matched: " + CurveText(seen.curve) +
         Worded(", %g..%g °C, fitted within %.4f °C", seen.low, seen.high, seen.fitError);
}

std::string DifferenceText(const TableRecognition& seen) {
  if (seen.nearest == nullptr) return "no catalogue type covers the range";
  return Worded("up to %.3f °C from %s", seen.difference, seen.nearest->Name());
}
