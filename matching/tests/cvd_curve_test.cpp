/*
 * Checks CvdCurve in both directions, resistance from temperature and back, against tabulated
 * values and an independent calculation. The remaining tests cover the conversion from older
 * constants and the refusals of constants, ranges and falling curves. Refusals are checked by
 * searching their text for the offending value, so a change in wording or number format can fail
 * them.
 */
#include "matching/cvd_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "matching/tests/independent_curve.h"

namespace {

// IEC 60751's tabulated Pt100 values.
struct Tabulated {
  double temperature;
  double resistance;
};
constexpr Tabulated kPt100Values[] = {
    {-200.0, 18.5201}, {-100.0, 60.2558}, {0.0, 100.0},
    {100.0, 138.5055}, {400.0, 247.0920}, {850.0, 390.4811},
};

TEST(CvdCurveTest, IecCurveGivesTheTabulatedResistances) {
  CvdCurve curve = IecCurve(100.0);
  for (const Tabulated& value : kPt100Values) {
    // Half a unit of the table's fourth decimal, the most that rounding can account for.
    EXPECT_NEAR(curve.ResistanceAt(value.temperature), value.resistance, 5e-5) << value.temperature;
    // The same 5e-5 ohm seen as temperature: at 850 °C the slope is about 0.29 ohm/°C, which makes
    // some 1.7e-4 °C.
    EXPECT_NEAR(curve.TemperatureAt(value.resistance), value.temperature, 2e-4) << value.resistance;
  }
}

TEST(CvdCurveTest, OlderConstantsGiveIecCurve) {
  // alpha, delta and beta of the older tables for the same platinum.
  CvdCurve curve = CurveFromAlphaDeltaBeta(100.0, 0.00385055, 1.4999, 0.10863);
  CvdCurve iec = IecCurve(100.0);
  EXPECT_NEAR(curve.a, iec.a, 1e-8);
  EXPECT_NEAR(curve.b, iec.b, 1e-10);
  EXPECT_NEAR(curve.c, iec.c, 1e-14);
}

struct InverseCase {
  CvdCurve curve;
  double low;
  double high;
};

TEST(CvdCurveTest, TemperatureAtInvertsAgainstBisection) {
  const InverseCase cases[] = {
      {IecCurve(100.0), -200.0, 850.0},
      {IecCurve(1000.0), -200.0, 850.0},
      {{100.05, 3.9100e-3, -5.775e-7, -4.183e-12}, -50.0, 150.0},
  };
  for (const InverseCase& c : cases) {
    // 1001 resistances evenly spaced in ohms, both ends of the bracket included, so the inverse is
    // also tested right at its limits.
    for (int k = 0; k <= 1000; ++k) {
      double r = c.curve.ResistanceAt(c.low) +
                 (c.curve.ResistanceAt(c.high) - c.curve.ResistanceAt(c.low)) * k / 1000.0;
      double expected = static_cast<double>(IndependentTemperature(c.curve, r, c.low, c.high));
      EXPECT_NEAR(c.curve.TemperatureAt(r, c.low, c.high), expected, 1e-9) << r;
    }
  }
}

TEST(CvdCurveTest, TemperatureAtOutsideTheBracketIsNan) {
  CvdCurve curve = IecCurve(100.0);
  // 10 ohms is below the 18.52 at -200 °C, and 400 is above the 390.48 at 850 °C. In the last
  // check 150 ohms is valid for the curve but above the 138.51 at 100 °C, where that bracket ends.
  EXPECT_TRUE(std::isnan(curve.TemperatureAt(10.0)));
  EXPECT_TRUE(std::isnan(curve.TemperatureAt(400.0)));
  EXPECT_TRUE(std::isnan(curve.TemperatureAt(150.0, 0.0, 100.0)));
}

struct RefusalCase {
  CvdCurve curve;
  // Must match the number as the refusal prints it: 2e-5 appears as "2e-05".
  const char* named;  // the value the refusal must name
};

TEST(CvdCurveTest, LimitsRefuseNamingTheValue) {
  const RefusalCase cases[] = {
      {{5.0, 3.9083e-3, -5.775e-7, 0.0}, "R0 5 ohm"},
      {{20000.0, 3.9083e-3, -5.775e-7, 0.0}, "R0 20000 ohm"},
      {{100.0, 2.5e-3, -5.775e-7, 0.0}, "A 0.0025"},
      {{100.0, 5e-3, -5.775e-7, 0.0}, "A 0.005"},
      {{100.0, 3.9083e-3, 2e-5, 0.0}, "B 2e-05"},
      {{100.0, 3.9083e-3, -5.775e-7, -1e-9}, "C -1e-09"},
  };
  for (const RefusalCase& c : cases) {
    auto refusal = CurveLimitsRefusal(c.curve);
    ASSERT_TRUE(refusal.has_value()) << c.named;
    EXPECT_NE(refusal->find(c.named), std::string::npos) << *refusal;
  }
  EXPECT_FALSE(CurveLimitsRefusal(IecCurve(100.0)).has_value());
  // 10000 ohms is still accepted, while 20000 above is refused.
  EXPECT_FALSE(CurveLimitsRefusal(IecCurve(10000.0)).has_value());
}

TEST(CvdCurveTest, RangeRefusedOutsideTheFamilyOrReversed) {
  struct {
    double low, high;
    const char* named;
  } cases[] = {
      {-250.0, 0.0, "-250"}, {0.0, 900.0, "900"}, {100.0, 100.0, "100"}, {150.0, 50.0, "150"}};
  for (const auto& c : cases) {
    auto refusal = RangeRefusal(c.low, c.high);
    ASSERT_TRUE(refusal.has_value()) << c.named;
    EXPECT_NE(refusal->find(c.named), std::string::npos) << *refusal;
  }
  EXPECT_FALSE(RangeRefusal(-200.0, 850.0).has_value());
}

TEST(CvdCurveTest, FallingResistanceRefusedWhereItFalls) {
  // A big positive B, as a nickel sensor's: dR/dT = R0 (A + 2 B T) is
  // nought at -187.5 °C.
  CvdCurve nickelLike{100.0, 3.0e-3, 8e-6, 0.0};
  // At -200 °C the slope is 100 * (3.0e-3 - 3.2e-3) = -0.02 ohm/°C, so the refusal names the start
  // of the range. From -150 °C it is +0.06 and rising, so that range passes.
  auto refusal = MonotonicRefusal(nickelLike, -200.0, 850.0);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("-200"), std::string::npos) << *refusal;
  EXPECT_FALSE(MonotonicRefusal(nickelLike, -150.0, 850.0).has_value());
  EXPECT_FALSE(MonotonicRefusal(IecCurve(100.0), -200.0, 850.0).has_value());
  // A strong C below 0 °C: refused exactly where a fine sampling finds a fall.
  CvdCurve dipping{100.0, 3.0e-3, 0.0, 1e-10};
  auto dip = MonotonicRefusal(dipping, -200.0, -1.0);
  bool sampledFall = false;
  // Steps of 0.25 are exact in binary, so the loop does reach -1.0.
  for (double t = -200.0; t <= -1.0; t += 0.25)
    sampledFall = sampledFall || dipping.SlopeAt(t) <= 0.0;
  // Compares only whether a fall was found, not the temperature named.
  EXPECT_EQ(dip.has_value(), sampledFall);
}

}  // namespace
