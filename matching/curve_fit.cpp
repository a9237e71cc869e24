/*
 * Fits a platinum curve to calibration points and refuses it with a reason when the result cannot
 * be relied on. The points become rows of a linear least-squares problem in scaled temperature,
 * and the solution is scaled back into R0, A, B and C. The finished curve is then held against the
 * points to find the worst one, and against the limits for a platinum sensor. Each refusal returns
 * early, and made is set only after the last check.
 */
#include "matching/curve_fit.h"

#include <cmath>
#include <vector>

#include "matching/least_squares.h"
#include "matching/number_words.h"

namespace {

constexpr int kMostTerms = 4;
constexpr double kBreakTemp = 100.0;
// Columns R0, R0 A, R0 B, R0 C of 1, T, T^2, (T - 100) T^3, each scaled by
// a power of this so that they are of a size.
constexpr double kTempScale = 100.0;

}  // namespace

// R = p0 + p1 T + p2 T^2 + p3 (T - 100) T^3 is linear in p = R0 (1, A, B, C).
CurveFit FitCurve(const CalibrationPoint* points, int count, bool withC) {
  // Value-initialised, so made is false on every early return and C is 0 until fitted.
  CurveFit fit{};
  if (count < kLeastCalibrationPoints) {
    fit.refusal =
        Worded("%d calibration points given, at least %d needed", count, kLeastCalibrationPoints);
    return fit;
  }
  bool below = false;
  // A single point below 0 °C is enough to ask for C, and the fit then needs four points instead
  // of three.
  for (int i = 0; i < count && withC; ++i)
    below = below || points[i].temperature < 0.0;
  int terms = below ? kMostTerms : kMostTerms - 1;
  if (count < terms) {
    fit.refusal = Worded(
        "%d calibration points given with some below 0 °C, at least %d needed "
        "for C",
        count, terms);
    return fit;
  }
  std::vector<double> rows(static_cast<size_t>(count) * terms);
  std::vector<double> values(count);
  std::vector<double> weights(count, 1.0);
  for (int i = 0; i < count; ++i) {
    // At -200 °C, u is -2 and the fourth column is -3 * -8 = 24, where the unscaled term would be
    // 2.4e9.
    double u = points[i].temperature / kTempScale;
    double* row = &rows[i * terms];
    row[0] = 1.0;
    row[1] = u;
    row[2] = u * u;
    if (below)
      row[3] = points[i].temperature < 0.0
                   ? (points[i].temperature - kBreakTemp) / kTempScale * u * u * u
                   : 0.0;
    values[i] = points[i].resistance;
  }
  // Zeroed because a fit of three terms leaves p[3] alone, which then gives C = 0.
  double p[kMostTerms] = {};
  if (!WeightedLeastSquares(count, terms, rows.data(), values.data(), weights.data(), p)) {
    fit.refusal = "the calibration points do not fix the curve (too few different temperatures)";
    return fit;
  }
  // Undoes the column scaling and divides by R0: p of 100, 39.083 and -0.5775 gives A = 3.9083e-3
  // and B = -5.775e-7.
  fit.curve = CvdCurve{p[0], p[1] / kTempScale / p[0], p[2] / (kTempScale * kTempScale) / p[0],
                       p[3] / (kTempScale * kTempScale * kTempScale * kTempScale) / p[0]};
  fit.fittedC = below;
  fit.worstPoint = 0;
  for (int i = 0; i < count; ++i) {
    double off = std::fabs(points[i].resistance - fit.curve.ResistanceAt(points[i].temperature));
    // The first point is always taken, so worstPoint and residualTemp are set even when every
    // residual is 0.
    if (off > fit.residualOhms || i == 0) {
      fit.residualOhms = off;
      fit.residualTemp = off / std::fabs(fit.curve.SlopeAt(points[i].temperature));
      fit.worstPoint = i;
    }
  }
  if (auto limits = CurveLimitsRefusal(fit.curve)) {
    fit.refusal = "the fitted curve is no platinum sensor's: " + *limits;
    return fit;
  }
  // Written as a negation so that a NaN residual is refused too.
  if (!(fit.residualTemp <= kPointOffLimit)) {
    const CalibrationPoint& worst = points[fit.worstPoint];
    fit.refusal = Worded(
        "point %d (%g °C, %g ohm) is off the curve by %.4f ohm (%.4f °C), more "
        "than %g °C",
        fit.worstPoint + 1, worst.temperature, worst.resistance, fit.residualOhms, fit.residualTemp,
        kPointOffLimit);
    return fit;
  }
  fit.made = true;
  return fit;
}
