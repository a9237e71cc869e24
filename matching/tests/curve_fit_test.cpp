/*
 * Checks FitCurve by making calibration points from known curves and fitting them back. PointsOf
 * supplies the points; the tests then leave them exact, take too few, shift one or scatter them
 * slightly. They cover the coefficients, the residuals and the refusal texts.
 */
#include "matching/curve_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "matching/tests/independent_curve.h"

namespace {

// Resistances come from IndependentResistance, not from the curve's own ResistanceAt, so an error
// there cannot cancel out in the fit.
std::vector<CalibrationPoint> PointsOf(const CvdCurve& curve, std::initializer_list<double> temps) {
  std::vector<CalibrationPoint> points;
  for (double t : temps)
    points.push_back({t, static_cast<double>(IndependentResistance(curve, t))});
  return points;
}

struct KnownCase {
  CvdCurve curve;
  std::initializer_list<double> temps;
  // True for the cases with points below 0 °C, where C has an effect.
  bool fitsC;
};

TEST(CurveFitTest, PointsOfKnownCoefficientsGiveThemBack) {
  const KnownCase cases[] = {
      {IecCurve(100.0), {0.0, 100.0, 200.0}, false},
      {IecCurve(1000.0), {0.0, 50.0, 150.0, 400.0, 850.0}, false},
      {{100.05, 3.9100e-3, -5.8e-7, -4.2e-12}, {-200.0, -100.0, -40.0, 0.0, 100.0, 420.0}, true},
      {{500.0, 3.85e-3, -6.0e-7, -3.9e-12}, {-196.0, -80.0, 0.0, 232.0}, true},
  };
  for (const KnownCase& c : cases) {
    std::vector<CalibrationPoint> points = PointsOf(c.curve, c.temps);
    CurveFit fit = FitCurve(points.data(), static_cast<int>(points.size()));
    ASSERT_TRUE(fit.made) << fit.refusal;
    EXPECT_EQ(fit.fittedC, c.fitsC);
    // The tolerance scales with R0: 1e-7 ohm at 100 ohms, 1e-6 at 1000.
    EXPECT_NEAR(fit.curve.r0, c.curve.r0, 1e-9 * c.curve.r0);
    EXPECT_NEAR(fit.curve.a, c.curve.a, 1e-12);
    EXPECT_NEAR(fit.curve.b, c.curve.b, 1e-14);
    // Without points below 0 °C the fit must leave C at 0, whatever the source curve holds.
    EXPECT_NEAR(fit.curve.c, c.fitsC ? c.curve.c : 0.0, 1e-17);
    EXPECT_LT(fit.residualOhms, 1e-9 * c.curve.r0);
  }
}

TEST(CurveFitTest, TwoPointsRefused) {
  std::vector<CalibrationPoint> points = PointsOf(IecCurve(100.0), {0.0, 100.0});
  CurveFit fit = FitCurve(points.data(), 2);
  EXPECT_FALSE(fit.made);
  EXPECT_NE(fit.refusal.find("2 calibration points"), std::string::npos) << fit.refusal;
}

TEST(CurveFitTest, ThreePointsWithOneBelowZeroRefusedForC) {
  // One point below zero brings in C as a fourth unknown, so three points no longer suffice.
  std::vector<CalibrationPoint> points = PointsOf(IecCurve(100.0), {-50.0, 0.0, 100.0});
  CurveFit fit = FitCurve(points.data(), 3);
  EXPECT_FALSE(fit.made);
  EXPECT_NE(fit.refusal.find("at least 4"), std::string::npos) << fit.refusal;
}

TEST(CurveFitTest, PointOneOhmOffIsTold) {
  std::vector<CalibrationPoint> points =
      PointsOf(IecCurve(100.0), {0.0, 50.0, 100.0, 150.0, 200.0, 300.0, 400.0});
  // Index 3 is the 150 °C point. `worstPoint` counts from 0, while the refusal text counts from 1
  // and says "point 4".
  points[3].resistance += 1.0;
  CurveFit fit = FitCurve(points.data(), static_cast<int>(points.size()));
  EXPECT_FALSE(fit.made);
  EXPECT_EQ(fit.worstPoint, 3);
  // Least squares spreads the ohm over the points, most of it stays here.
  EXPECT_GT(fit.residualOhms, 0.5);
  EXPECT_LT(fit.residualOhms, 1.0);
  // The residual in ohms becomes one in °C through the curve's slope at that point.
  EXPECT_NEAR(fit.residualTemp, fit.residualOhms / fit.curve.SlopeAt(150.0), 1e-9);
  EXPECT_NE(fit.refusal.find("point 4 (150 °C"), std::string::npos) << fit.refusal;
}

TEST(CurveFitTest, SmallScatterIsReportedNotRefused) {
  std::vector<CalibrationPoint> points =
      PointsOf(IecCurve(100.0), {0.0, 50.0, 100.0, 150.0, 200.0});
  const double scatter[] = {0.002, -0.003, 0.001, 0.004, -0.002};  // ohms
  for (size_t i = 0; i < points.size(); ++i)
    points[i].resistance += scatter[i];
  CurveFit fit = FitCurve(points.data(), static_cast<int>(points.size()));
  ASSERT_TRUE(fit.made) << fit.refusal;
  // Recomputes the residuals from the fitted curve: `residualOhms` must be the largest in size,
  // whatever its sign.
  double largest = 0.0;
  for (const CalibrationPoint& p : points)
    largest = std::max(largest, std::fabs(p.resistance - static_cast<double>(IndependentResistance(
                                                             fit.curve, p.temperature))));
  EXPECT_NEAR(fit.residualOhms, largest, 1e-12);
  EXPECT_GT(fit.residualOhms, 0.0);
}

}  // namespace
