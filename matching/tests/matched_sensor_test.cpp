/*
 * Takes calibration curves through MatchSensor to a sensor setting, and the setting's table and
 * range back through RecognizeTable to a curve. Expected resistances and temperatures come from
 * the long double helpers, so an error in the library's arithmetic does not cancel itself out. The
 * tests share one catalogue, because sensor types are compared by address. Refusals are checked by
 * text, kind and value together.
 */
#include "matching/matched_sensor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "matching/table_recognition.h"
#include "matching/tests/independent_curve.h"
#include "transmitter/sensor_names.h"

namespace {

const SensorCatalogue& Catalogue() {
  // Built at first use and kept to the end of the program, so references and pointers to its
  // sensor types stay good from one test to the next.
  static const SensorCatalogue catalogue;
  return catalogue;
}

// The name must be one the catalogue holds, as the pointer found is dereferenced at once.
const SensorType& Named(const char* shortName) { return *FindSensorByName(Catalogue(), shortName); }

TEST(MatchedSensorTest, TheFamilyIsTheNearestShapeAndTheClassTheNearestNominalResistance) {
  struct Case {
    double r0;
    const char* family;
  } const cases[] = {{100.0, "pt100"},   {99.9, "pt100"},     {200.0, "pt100"}, {500.0, "pt1000"},
                     {1000.2, "pt1000"}, {10000.0, "pt1000"}, {10.0, "pt100"}};
  // Nearness goes by ratio, not by difference: 500 ohm is 400 from 100 and 500 from 1000, yet
  // belongs to pt1000, being 5 times the one and half the other. By the same measure 200 ohm stays
  // with pt100.
  for (const Case& c : cases) {
    EXPECT_EQ(&NearestFamily(IecCurve(c.r0), Catalogue()), &Named(c.family)) << c.r0;
  }
}

TEST(MatchedSensorTest, WritesTheRangeAtTheCurvesEndsTheFittedTableAndTheFamilysCode) {
  const CvdCurve curve{100.021, 3.9081e-3, -5.78e-7, -4.2e-12};
  const MatchedSensor matched = MatchSensor(curve, -50.0, 150.0, Catalogue());
  ASSERT_TRUE(matched.made) << matched.refusal;
  EXPECT_EQ(matched.family, &Named("pt100"));
  EXPECT_EQ(matched.setting.code, Named("pt100").Code());
  // The setting holds its range in singles, so the long double value is rounded once to float and
  // must then agree exactly. The lower end, at -50 °C, also brings in the curve's C term.
  EXPECT_EQ(matched.setting.range.lower, float(IndependentResistance(curve, -50.0L)));
  EXPECT_EQ(matched.setting.range.upper, float(IndependentResistance(curve, 150.0L)));
  // The table that is written must be the fitted one bit for bit, since fit.maxError speaks for
  // those very coefficients.
  EXPECT_TRUE(SameBits(matched.setting.table, matched.fit.table));
  EXPECT_LE(matched.fit.maxError, 0.01);

  // Without a range, the family's.
  const MatchedSensor whole = MatchSensor(curve, Catalogue());
  ASSERT_TRUE(whole.made) << whole.refusal;
  EXPECT_EQ(whole.low, Named("pt100").MinTemp());
  EXPECT_EQ(whole.high, Named("pt100").MaxTemp());
}

TEST(MatchedSensorTest, RefusalsNameTheValue) {
  using enum MatchRefusal;
  // `says` is only a part of the refusal that must occur in it. For a range in the wrong order
  // `value` is its start, so 120 to 100 gives 120, and an empty range, 100 to 100, is refused
  // likewise.
  struct Case {
    CvdCurve curve;
    double low, high;
    const char* says;
    MatchRefusal kind;
    double value;  // NaN: a NaN
  } const cases[] = {
      {IecCurve(5.0), 0, 100, "R0 5 ohm is outside 10 to 10000 ohm", kR0, 5.0},
      {IecCurve(20000.0), 0, 100, "R0 20000 ohm", kR0, 20000.0},
      {IecCurve(NAN), 0, 100, "R0 nan ohm", kR0, NAN},
      {{100.0, 5.0e-3, -5.775e-7, 0}, 0, 100, "A 0.005 is outside", kA, 5.0e-3},
      {{100.0, 3.9e-3, -5e-5, 0}, 0, 100, "B -5e-05 is outside -1e-05 to 1e-05", kB, -5e-5},
      {{100.0, 3.9e-3, -5.775e-7, 1e-9}, 0, 100, "C 1e-09 is outside", kC, 1e-9},
      {IecCurve(100.0), -250, 100, "the range -250..100 °C is not within Pt 100 (3850)'s -200..850",
       kRangeOutside, -250},
      {IecCurve(100.0), 0, 900, "900", kRangeOutside, 900},
      {IecCurve(100.0), 100, 100, "not below its end", kRangeOrder, 100},
      {IecCurve(100.0), 120, 100, "not below its end", kRangeOrder, 120},
      {IecCurve(100.0), NAN, 100, "nan", kRangeOutside, NAN},
      // A curve that turns over inside the range: its slope, A + 2 B T, is
      // nought at 166.7 °C and below it at the range's end.
      {{100.0, 3.0e-3, -9e-6, 0}, 0, 800, "does not rise with temperature at 800", kNotRising, 800},
      // One that nearly levels off at the range's end, where no polynomial
      // follows its inverse.
      {{100.0, 4.5e-3, -2.6e-6, 0}, 0, 850, "more than 0.05 °C", kTableError, NAN},
  };
  for (const Case& c : cases) {
    const MatchedSensor matched = MatchSensor(c.curve, c.low, c.high, Catalogue());
    EXPECT_FALSE(matched.made) << c.says;
    EXPECT_NE(matched.refusal.find(c.says), std::string::npos) << matched.refusal;
    EXPECT_EQ(matched.refusalKind, c.kind) << matched.refusal;
    // Asked before the NaN test, because this row's value is NaN only for want of a number known
    // beforehand: the value refused is the fit's own error. The curve's slope at 850 °C, 4.5e-3 -
    // 2 * 2.6e-6 * 850 = 8e-5, is still above nought, so it is the table that fails and not the
    // rise.
    if (c.kind == kTableError) {
      EXPECT_EQ(matched.refusedValue, matched.fit.maxError);
      EXPECT_GT(matched.refusedValue, kTableErrorLimit);
    } else if (std::isnan(c.value)) {
      // NaN equals nothing, itself included, so EXPECT_EQ could not pass here.
      EXPECT_TRUE(std::isnan(matched.refusedValue)) << matched.refusedValue;
    } else {
      EXPECT_EQ(matched.refusedValue, c.value) << matched.refusal;
    }
  }
  // A sensor made is refused for nothing.
  const MatchedSensor made = MatchSensor(IecCurve(100.0), 0, 100, Catalogue());
  ASSERT_TRUE(made.made) << made.refusal;
  EXPECT_EQ(made.refusalKind, kNone);
}

TEST(MatchedSensorTest, TextsAsCertificatesWriteTheConstants) {
  // The second argument counts the digits after the point; the exponent has neither a plus sign
  // nor leading zeros.
  EXPECT_EQ(ScientificText(3.9081e-3, 4), "3.9081e-3");
  EXPECT_EQ(ScientificText(-5.775e-7, 3), "-5.775e-7");
  EXPECT_EQ(ScientificText(-4.183e-12, 3), "-4.183e-12");
  EXPECT_EQ(ScientificText(1.5e10, 1), "1.5e10");
  // Nought is written bare, without digits after the point or an exponent.
  EXPECT_EQ(ScientificText(0.0, 3), "0");
  // B keeps its trailing nought, -5.780, to fill three digits, and a C of 0 is left out of the
  // text altogether.
  EXPECT_EQ(CurveText({100.021, 3.9081e-3, -5.78e-7, 0}),
            "R0 100.021 Ohm, A 3.9081e-3, B -5.780e-7");
  EXPECT_EQ(CurveText(IecCurve(100.0)), "R0 100.000 Ohm, A 3.9083e-3, B -5.775e-7, C -4.183e-12");
}

// A table written for a matched sensor is told by the curve it was made
// from, and the range it was made for.
TEST(TableRecognitionTest, AMatchedTableGivesBackItsCurveAndRange) {
  struct Case {
    CvdCurve curve;
    double low, high;
  } const cases[] = {
      {{100.021, 3.9081e-3, -5.78e-7, 0}, 0.0, 150.0},
      {{100.05, 3.9100e-3, -5.775e-7, -4.183e-12}, -200.0, 850.0},
      {{999.7, 3.9070e-3, -5.79e-7, -4.1e-12}, -50.0, 150.0},
      // Below 0 °C without a C of its own: none is made up.
      {{100.021, 3.9081e-3, -5.78e-7, 0}, -50.0, 200.0},
  };
  for (const Case& c : cases) {
    const MatchedSensor matched = MatchSensor(c.curve, c.low, c.high, Catalogue());
    ASSERT_TRUE(matched.made) << matched.refusal;
    const TableRecognition seen =
        RecognizeTable(matched.setting.table, matched.setting.range, Catalogue());
    ASSERT_TRUE(seen.fitted) << seen.why;
    // The bound is relative, about 0.002 ohm for a 100 ohm sensor and 0.02 ohm for a 1000 ohm one.
    EXPECT_NEAR(seen.curve.r0, c.curve.r0, 2e-5 * c.curve.r0) << c.curve.r0;
    EXPECT_NEAR(seen.curve.a, c.curve.a, 2e-7) << c.curve.r0;
    EXPECT_NEAR(seen.curve.b, c.curve.b, 2e-9) << c.curve.r0;
    // C is compared only where the range reaches -200 °C, where its term is about 1e-2 of R0. At
    // -50 °C it is about 8e-5 of R0, some 0.02 °C, too little to fix C closely, so the 999.7 ohm
    // case is left unchecked.
    if (c.curve.c == 0.0) {
      EXPECT_EQ(seen.curve.c, 0.0) << c.curve.r0;
    } else if (c.low <= -200.0) {
      EXPECT_NEAR(seen.curve.c, c.curve.c, 0.1e-12) << c.curve.r0;
    }
    // Equal exactly, not nearly, although RecognizeTable is given the ends only as resistances in
    // singles.
    EXPECT_EQ(seen.low, c.low);
    EXPECT_EQ(seen.high, c.high);
    EXPECT_LE(seen.fitError, 0.02);
    EXPECT_EQ(seen.nearest, matched.family);
    // The difference from the catalogue curve, by the tests' own inverse:
    // at each temperature, the curve's temperature at the catalogue
    // sensor's resistance there.
    const CvdCurve iec = IecCurve(matched.family->R0());
    long double expected = 0;
    for (int k = 0; k <= 200; ++k) {
      const long double t = c.low + (c.high - c.low) * k / 200.0L;
      const long double r = IndependentResistance(iec, t);
      // The bracket is wider than the range because the catalogue's resistance can lie beyond the
      // curve's ends: at 0 °C it is 100 ohm, which a curve of R0 100.021 reaches only at about
      // -0.05 °C.
      expected = std::fmax(expected, std::fabs(IndependentTemperature(c.curve, r, -260, 900) - t));
    }
    EXPECT_NEAR(seen.difference, double(expected), 0.02) << c.curve.r0;
  }
}

TEST(TableRecognitionTest, CatalogueTablesAndTablesOfNoCurve) {
  const SensorType& pt100 = Named("pt100");
  // The range is given in ohms, as a setting holds it, so the temperature limits are first turned
  // into resistances.
  const TableRecognition pt = RecognizeTable(
      pt100.Table(),
      {pt100.ResistanceAt(float(pt100.MinTemp())), pt100.ResistanceAt(float(pt100.MaxTemp()))},
      Catalogue());
  ASSERT_TRUE(pt.fitted) << pt.why;
  EXPECT_EQ(pt.nearest, &pt100);
  EXPECT_LE(pt.difference, 0.07);
  EXPECT_NEAR(pt.curve.a, 3.9083e-3, 5e-6);
  EXPECT_NE(RecognitionText(pt).find("Pt 100 (3850), matched: R0 "), std::string::npos)
      << RecognitionText(pt);

  // A nickel table is no platinum curve, but its type is told.
  const SensorType& ni = Named("ni100-6180");
  const TableRecognition nickel = RecognizeTable(
      ni.Table(), {ni.ResistanceAt(float(ni.MinTemp())), ni.ResistanceAt(float(ni.MaxTemp()))},
      Catalogue());
  EXPECT_FALSE(nickel.fitted);
  // The nearest type is set even when no curve was fitted, so `fitted` tells about the curve
  // alone.
  EXPECT_EQ(nickel.nearest, &ni);
  EXPECT_NE(RecognitionText(nickel).find("no sensor curve fits"), std::string::npos);

  // The first three rows spoil the range: a NaN, ends in the wrong order, and a start of 0 ohm.
  // The last two spoil the table: all noughts give 0 °C at every resistance, and a NaN in the
  // first coefficient makes every sum NaN, so neither can be seen to rise.
  struct Bad {
    SensorTable table;
    ResistanceRange range;
    const char* says;
  } const bad[] = {
      {pt100.Table(), {NAN, 390.0f}, "no range"},
      {pt100.Table(), {390.0f, 18.0f}, "no range"},
      {pt100.Table(), {0.0f, 100.0f}, "no range"},
      {SensorTable{}, {18.0f, 390.0f}, "does not rise"},
      {SensorTable{{NAN}}, {18.0f, 390.0f}, "does not rise"},
  };
  for (const Bad& b : bad) {
    const TableRecognition seen = RecognizeTable(b.table, b.range, Catalogue());
    EXPECT_FALSE(seen.fitted) << b.says;
    EXPECT_NE(seen.why.find(b.says), std::string::npos) << seen.why;
  }
}

}  // namespace
