#include "matching/table_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "matching/tests/independent_curve.h"

namespace {

struct TableCase {
  const char* name;
  CvdCurve curve;
  double tMin;
  double tMax;
};

const TableCase kCases[] = {
    {"pt100 -200..850", IecCurve(100.0), -200.0, 850.0},
    {"pt100 -50..150", IecCurve(100.0), -50.0, 150.0},
    {"pt100 0..100", IecCurve(100.0), 0.0, 100.0},
    {"pt100 -200..0", IecCurve(100.0), -200.0, 0.0},
    {"pt1000 -200..850", IecCurve(1000.0), -200.0, 850.0},
    {"pt1000 -50..150", IecCurve(1000.0), -50.0, 150.0},
    {"pt1000 0..100", IecCurve(1000.0), 0.0, 100.0},
    {"pt1000 -200..0", IecCurve(1000.0), -200.0, 0.0},
    {"calibrated 100.05", {100.05, 3.9100e-3, -5.775e-7, -4.183e-12}, -200.0, 850.0},
};

// The table at many points, by long double Horner against the bisected curve,
// none of it the library's arithmetic.
TEST(TableFitTest, TablesHoldWithinTheirErrorAgainstAnIndependentEvaluation) {
  for (const TableCase& c : kCases) {
    TableFit fit = FitTable(c.curve, c.tMin, c.tMax);
    ASSERT_TRUE(fit.made) << c.name << ": " << fit.refusal;
    ASSERT_GE(fit.degree, 1) << c.name;
    ASSERT_LE(fit.degree, kMaxTableDegree) << c.name;
    for (int k = fit.degree + 1; k < kSensorTableSize; ++k)
      EXPECT_EQ(fit.table.a[k], 0.0f) << c.name << " a" << k;
    EXPECT_LE(fit.maxError, kTableErrorLimit) << c.name;
    EXPECT_GE(fit.worstTemp, c.tMin) << c.name;
    EXPECT_LE(fit.worstTemp, c.tMax) << c.name;
    long double rLow = IndependentResistance(c.curve, c.tMin);
    long double rHigh = IndependentResistance(c.curve, c.tMax);
    long double worst = 0;
    constexpr int kPoints = 3001;  // apart from the library's own
    for (int k = 0; k < kPoints; ++k) {
      long double r = rLow + (rHigh - rLow) * k / (kPoints - 1);
      long double exact = IndependentTemperature(c.curve, r, c.tMin, c.tMax);
      worst = std::max(worst, std::fabs(LongHorner(fit.table, r) - exact));
    }
    // The transmitter's singles round more than long double does, so the
    // exact evaluation stays within the reported error (and a little of
    // the points' spacing), and not far below it.
    EXPECT_LE(static_cast<double>(worst), fit.maxError + 1e-4) << c.name;
    EXPECT_GE(static_cast<double>(worst), 0.5 * fit.maxError - 1e-4) << c.name;
    for (int d = 1; d <= kMaxTableDegree; ++d)
      EXPECT_GE(fit.errorOfDegree[d], fit.maxError) << c.name << " degree " << d;
  }
}

TEST(TableFitTest, NotMonotonicCurveRefused) {
  TableFit fit = FitTable({100.0, 3.0e-3, 8e-6, 0.0}, -200.0, 850.0);
  EXPECT_FALSE(fit.made);
  EXPECT_NE(fit.refusal.find("does not rise"), std::string::npos) << fit.refusal;
}

TEST(TableFitTest, TableOffByMoreThanTheLimitRefusedNamingItsError) {
  // Over the family's whole span no table of singles comes within 1 mK.
  TableFit fit = FitTable(IecCurve(100.0), -200.0, 850.0, 0.001);
  EXPECT_FALSE(fit.made);
  EXPECT_GT(fit.maxError, 0.001);
  char error[32];
  std::snprintf(error, sizeof error, "%.4f °C", fit.maxError);
  EXPECT_NE(fit.refusal.find(error), std::string::npos) << fit.refusal;
  EXPECT_NE(fit.refusal.find("0.001 °C"), std::string::npos) << fit.refusal;
}

TEST(TableFitTest, CurveOrRangeOutsideItsLimitsRefused) {
  EXPECT_NE(FitTable(IecCurve(5.0), 0.0, 100.0).refusal.find("R0 5 ohm"), std::string::npos);
  EXPECT_NE(FitTable(IecCurve(100.0), 0.0, 900.0).refusal.find("900"), std::string::npos);
  EXPECT_FALSE(FitTable(IecCurve(100.0), 100.0, 0.0).made);
}

}  // namespace
