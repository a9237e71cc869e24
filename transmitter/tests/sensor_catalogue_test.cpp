// The sensor catalogue: entries, characteristics, tables and recognition.
#include "transmitter/sensor_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/stop_scenario.h"

namespace {

// Holds the catalogue's six entries against expected rows, decimal coefficient tables, bit-exact
// resistances and rounded reference values, then checks recognition by code and table. Positions
// follow the list order, with the three 100 ohm types before the three 1000 ohm ones, so position
// + 3 is the same family at 1000 ohms. The fixture gives each test its own catalogue. Positions
// outside the list stop the program, so they run as named scenarios whose exit code and message
// are examined afterwards.
enum Position { kPt100, kNi100_5000, kNi100_6180, kPt1000, kNi1000_5000, kNi1000_6180 };

// Entry passes on the catalogue's own reference, not a copy, because the recognition tests compare
// addresses with what the lookup returns.
class SensorCatalogueTest : public ::testing::Test {
 protected:
  const SensorType& Entry(int position) const { return catalogue.At(position); }
  SensorCatalogue catalogue;
};

TEST_F(SensorCatalogueTest, HoldsTheSixTypesInListOrder) {
  struct Row {
    const char* name;
    int32_t code, minTemp, maxTemp;
    double r0;
  };
  // The 100 and 1000 ohm types of a family share code and temperature limits; only name and R0
  // differ here.
  const Row rows[] = {
      {"Pt 100 (3850)", 6, -200, 850, 100.0},  {"Ni 100 (5000)", 4, -60, 250, 100.0},
      {"Ni 100 (6180)", 5, -60, 250, 100.0},   {"Pt 1000 (3850)", 6, -200, 850, 1000.0},
      {"Ni 1000 (5000)", 4, -60, 250, 1000.0}, {"Ni 1000 (6180)", 5, -60, 250, 1000.0},
  };
  std::vector<std::string> names;
  catalogue.ForEach([&](const SensorType& entry) { names.push_back(entry.Name()); });
  // Must be fatal: with fewer names the loop below would index past the end of the vector.
  ASSERT_EQ(names.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(names[i], rows[i].name);
    EXPECT_STREQ(Entry(i).Name(), rows[i].name);
    EXPECT_EQ(Entry(i).Code(), rows[i].code);
    EXPECT_EQ(Entry(i).MinTemp(), rows[i].minTemp);
    EXPECT_EQ(Entry(i).MaxTemp(), rows[i].maxTemp);
    EXPECT_EQ(Entry(i).R0(), rows[i].r0);
  }
}

TEST_F(SensorCatalogueTest, NoNameIsAPrefixOfAnotherIgnoringCase) {
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  auto lower = [](std::string text) {
    for (char& c : text)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      if (i == j) continue;
      // rfind from position 0 can match only at the start, so it returns 0 exactly for a prefix.
      // "pt 100 (3850)" is no prefix of "pt 1000 (3850)": after "pt 100" a space meets a 0.
      EXPECT_NE(lower(Entry(j).Name()).rfind(lower(Entry(i).Name()), 0), 0u)
          << Entry(i).Name() << " / " << Entry(j).Name();
    }
  }
}

// The tables as decimals that convert back to exactly their singles.
const char* const kTableDecimals[6][10] = {
    {"-242.087601", "2.21956134", "0.00301618851", "-1.46112588e-05", "5.48032659e-08",
     "-9.87161602e-11", "7.26463906e-14", "0", "0", "0"},
    {"-304.030609", "4.03510094", "-0.0123372208", "2.64021837e-05", "-2.51804941e-08", "0", "0",
     "0", "0", "0"},
    {"-245.017441", "3.37034488", "-0.0130853225", "4.91068968e-05", "-1.13722749e-07",
     "1.09997574e-10", "0", "0", "0", "0"},
    {"-242.087601", "0.221956134", "3.01618857e-05", "-1.46112589e-08", "5.4803267e-12",
     "-9.87161631e-16", "7.26463877e-20", "0", "0", "0"},
    {"-304.030609", "0.403510094", "-0.000123372214", "2.64021836e-08", "-2.51804935e-12", "0", "0",
     "0", "0", "0"},
    {"-245.017441", "0.337034494", "-0.000130853223", "4.91068981e-08", "-1.13722746e-11",
     "1.09997573e-15", "0", "0", "0", "0"},
};

TEST_F(SensorCatalogueTest, TablesAreTheSinglesOfTheirDecimals) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(Entry(i).Name());
    for (int k = 0; k < kSensorTableSize; ++k) {
      const float expected = std::strtof(kTableDecimals[i][k], nullptr);
      // Bits are compared so that a difference in the last place, or a zero of the other sign,
      // fails too.
      EXPECT_EQ(BitsOfSingle(Entry(i).Table().a[k]), BitsOfSingle(expected)) << "a" << k;
    }
  }
}

TEST_F(SensorCatalogueTest, ThousandOhmTablesAreTheHundredOhmTablesScaled) {
  for (int family = 0; family < 3; ++family) {
    const SensorTable& low = Entry(family).Table();
    const SensorTable& high = Entry(family + 3).Table();
    double scale = 1;
    for (int k = 0; k < kSensorTableSize; ++k, scale *= 10) {
      // At ten times the resistance, the term a[k] * R^k keeps its value only if a[k] is divided
      // by 10^k: a[1] of Pt 100 is 2.21956134, that of Pt 1000 0.221956134. The division runs in
      // double and is rounded to a single once, at the end.
      EXPECT_EQ(BitsOfSingle(high.a[k]), BitsOfSingle(float(double(low.a[k]) / scale)))
          << Entry(family + 3).Name() << " a" << k;
    }
  }
}

TEST_F(SensorCatalogueTest, ResistanceRangesAreBitExact) {
  // A sensor change sends these two end values as the resistance range, so one differing bit would
  // change the request. 0x41942920 is about 18.52 ohms, Pt 100 at -200 degrees.
  const struct {
    int position;
    uint32_t atMin, atMax;
  } ranges[] = {
      {kPt100, 0x41942920, 0x43C33D96},      {kPt1000, 0x43393368, 0x45740CFB},
      {kNi100_5000, 0x42965BCB, 0x437BBA00}, {kNi1000_5000, 0x443BF2BE, 0x451D5440},
      {kNi100_6180, 0x428B0A5F, 0x43909400}, {kNi1000_6180, 0x442DCCF7, 0x4534B900},
  };
  for (const auto& r : ranges) {
    const SensorType& entry = Entry(r.position);
    SCOPED_TRACE(entry.Name());
    EXPECT_EQ(BitsOfSingle(entry.ResistanceAt(float(entry.MinTemp()))), r.atMin);
    EXPECT_EQ(BitsOfSingle(entry.ResistanceAt(float(entry.MaxTemp()))), r.atMax);
  }
}

TEST_F(SensorCatalogueTest, CharacteristicsAtChosenPointsAreBitExact) {
  // Zero must give R0 exactly, for negative zero too. The points at -1 and 1 degree lie on both
  // sides of zero, where the platinum formula changes: about 99.609 and 100.391 ohms.
  const struct {
    int position;
    float temperature;
    uint32_t resistance;
  } points[] = {
      {kPt100, 0.0f, BitsOfSingle(100.0f)},
      {kPt1000, 0.0f, BitsOfSingle(1000.0f)},
      {kNi100_5000, 0.0f, BitsOfSingle(100.0f)},
      {kNi1000_5000, 0.0f, BitsOfSingle(1000.0f)},
      {kNi100_6180, 0.0f, BitsOfSingle(100.0f)},
      {kNi1000_6180, 0.0f, BitsOfSingle(1000.0f)},
      {kPt100, -0.0f, BitsOfSingle(100.0f)},
      {kPt100, -1.0f, 0x42C737DE},  // below zero
      {kPt100, 1.0f, 0x42C8C813},
      {kPt100, 100.0f, 0x430A8168},
      {kNi100_5000, 100.0f, 0x43160021},
      {kNi100_6180, 100.0f, 0x4321C74C},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(std::string(Entry(p.position).Name()) + " at " + std::to_string(p.temperature));
    EXPECT_EQ(BitsOfSingle(Entry(p.position).ResistanceAt(p.temperature)), p.resistance);
  }
}

// Published reference tables (IEC 60751 for platinum, DIN 43760 for nickel
// 6180), given to 0.01 ohm.
TEST_F(SensorCatalogueTest, CharacteristicsAgreeWithTheStandardsTables) {
  const struct {
    int position;
    float temperature;
    double ohms;
  } references[] = {
      {kPt100, -200, 18.52},      {kPt100, -100, 60.26},      {kPt100, -50, 80.31},
      {kPt100, 50, 119.40},       {kPt100, 100, 138.51},      {kPt100, 200, 175.86},
      {kPt100, 300, 212.05},      {kPt100, 400, 247.09},      {kPt100, 500, 280.98},
      {kPt100, 600, 313.71},      {kPt100, 700, 345.28},      {kPt100, 800, 375.70},
      {kPt100, 850, 390.48},      {kPt1000, 100, 1385.06},    {kPt1000, -200, 185.20},
      {kNi100_6180, -60, 69.52},  {kNi100_6180, 100, 161.78}, {kNi100_6180, 250, 289.16},
      {kNi100_5000, 100, 150.00},
  };
  for (const auto& r : references) {
    SCOPED_TRACE(std::string(Entry(r.position).Name()) + " at " + std::to_string(r.temperature));
    // A value rounded to 0.01 is off by up to 0.005; the other 0.001 leaves room for single
    // precision. At 850 degrees Pt 100 gives about 390.4811 against 390.48.
    EXPECT_NEAR(Entry(r.position).ResistanceAt(r.temperature), r.ohms, 0.006);
  }
}

// Evaluates the table's polynomial by Horner's scheme from a[9] down to a[0], in double, so that
// the error measured is nearly all the table's own. For Pt 100 at 100 ohms, which is 0 degrees, it
// gives about -0.015.
double Linearise(const SensorTable& table, double resistance) {
  double t = 0;
  for (int k = kSensorTableSize - 1; k >= 0; --k)
    t = t * resistance + table.a[k];
  return t;
}

TEST_F(SensorCatalogueTest, EachTableInvertsItsCharacteristicWithinSevenHundredthsOfADegree) {
  for (int i = 0; i < 6; ++i) {
    const SensorType& entry = Entry(i);
    double worst = 0;
    float worstAt = 0;
    // Counting whole tenths keeps rounding errors from adding up and reaches both ends: for
    // platinum -2000 to 8500, which is 10501 points.
    for (int tenths = entry.MinTemp() * 10; tenths <= entry.MaxTemp() * 10; ++tenths) {
      const float t = float(tenths) / 10;
      const double error = std::fabs(Linearise(entry.Table(), entry.ResistanceAt(t)) - t);
      if (error > worst) {
        worst = error;
        worstAt = t;
      }
    }
    // Checked once per type, after the sweep, so a failure names the worst temperature and not
    // every point over the limit.
    EXPECT_LE(worst, 0.07) << entry.Name() << " at " << worstAt;
  }
}

TEST_F(SensorCatalogueTest, FindsEachTypeByItsCodeAndTable) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(catalogue.FindByCodeAndTable(uint8_t(Entry(i).Code()), Entry(i).Table()), &Entry(i))
        << Entry(i).Name();
  }
}

TEST_F(SensorCatalogueTest, RecognitionNeedsTheCodeAndEveryValue) {
  const SensorTable pt100 = Entry(kPt100).Table();
  // The table alone tells the 100 and 1000 ohm types of a family apart.
  EXPECT_EQ(catalogue.FindByCodeAndTable(6, Entry(kPt1000).Table()), &Entry(kPt1000));
  // Code 4 belongs to another family and code 7 to no entry; a matching table does not make up for
  // either.
  EXPECT_EQ(catalogue.FindByCodeAndTable(4, pt100), nullptr);
  EXPECT_EQ(catalogue.FindByCodeAndTable(7, pt100), nullptr);

  SensorTable lowBit = pt100;
  // Flips the lowest bit of one coefficient, the smallest change a single can have, and
  // recognition must already fail.
  lowBit.a[3] = SingleFromBits(BitsOfSingle(lowBit.a[3]) ^ 1);
  EXPECT_EQ(catalogue.FindByCodeAndTable(6, lowBit), nullptr);

  // The last three Pt 100 coefficients are zero. -0.0f equals 0.0f although the bits differ, so
  // the match has to go by value and not by bit pattern.
  SensorTable negativeZeros = pt100;
  for (int k = 7; k < kSensorTableSize; ++k)
    negativeZeros.a[k] = -0.0f;
  EXPECT_EQ(catalogue.FindByCodeAndTable(6, negativeZeros), &Entry(kPt100));

  // NaN equals nothing, so a table holding one can match no entry, even where the other nine
  // values agree.
  SensorTable withNan = pt100;
  withNan.a[9] = std::nanf("");
  EXPECT_EQ(catalogue.FindByCodeAndTable(6, withNan), nullptr);
}

// Position 6 is the first past the end, as the valid ones are 0 to 5. The test below starts the
// scenario by this name, so the two spellings must stay the same.
ZV3_STOP_SCENARIO(CatalogueAtSix) {
  SensorCatalogue catalogue;
  catalogue.At(6);
}

ZV3_STOP_SCENARIO(CatalogueAtMinusOne) {
  SensorCatalogue catalogue;
  catalogue.At(-1);
}

TEST(SensorCatalogueStopTest, PositionOutsideTheCatalogueIsRunTimeError213) {
  for (const char* scenario : {"CatalogueAtSix", "CatalogueAtMinusOne"}) {
    SCOPED_TRACE(scenario);
    const StopResult result = RunStopScenario(scenario);
    // Fatal, because without a started scenario the exit code, caption and text say nothing about
    // the catalogue.
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 213);
    EXPECT_EQ(result.caption, "Error");
    EXPECT_TRUE(IsRunTimeErrorText(result.text, 213)) << result.text;
  }
}

}  // namespace
