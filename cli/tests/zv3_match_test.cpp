// zv3 set --sensor cvd: a calibrated sensor's own curve written into the
// simulated transmitter, which measures with that sensor and evaluates the
// table as the transmitter does; the refusals before anything is sent; info
// and the profile of a matched sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "cli/tests/zv3_program.h"
#include "readings/json_reader.h"
#include "tests/support/text_lines.h"

namespace {

// A certificate's constants, and the simulator's sensor that follows them.
const Args kCertificate = {"--sensor", "cvd",     "--r0",    "100.05",  "--cvd-a",
                           "3.91e-3",  "--cvd-b", "-5.8e-7", "--cvd-c", "-4.2e-12"};
const Args kCalibratedSensor = {"--sensor-cvd", "100.05,3.91e-3,-5.8e-7,-4.2e-12", "--temperature",
                                "150"};

double MeasuredTemperature(const ProgramResult& json) {
  JsonValue report;
  std::string error;
  EXPECT_TRUE(ParseJson(json.out, report, error)) << error << json.out;
  const JsonValue* temperature = report.Member("temperature");
  return temperature != nullptr && temperature->kind == JsonValue::kNumber ? temperature->number
                                                                           : NAN;
}

// The words of the registers the report says it writes, "0xC3647E3A" as
// the transmitter's low word first: "32314,50020".
std::string WordsOfReport(const std::string& out, const std::string& what) {
  std::string words;
  const std::regex hex(what + R"([^\n]*\(0x([0-9A-F]{8})(?: 0x([0-9A-F]{8}))?\))");
  for (std::sregex_iterator it(out.begin(), out.end(), hex), end; it != end; ++it) {
    for (size_t group = 1; group <= 2; ++group) {
      if (!(*it)[group].matched) continue;
      const unsigned long bits = std::stoul((*it)[group].str(), nullptr, 16);
      words += (words.empty() ? "" : ",") + std::to_string(bits & 0xFFFF) + "," +
               std::to_string(bits >> 16);
    }
  }
  return "[" + words + "]";
}

TEST_F(Zv3ProgramTest, AMatchedSensorReadsItsTemperatureToAHundredth) {
  StartSim(kCalibratedSensor);
  // The catalogue's table is off for this sensor by more than a tenth.
  const double before = MeasuredTemperature(Zv3("info", {"--json"}));
  EXPECT_GT(std::fabs(before - 150.0), 0.1) << before;

  const ProgramResult set = Zv3("set", kCertificate);
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "Matched sensor: R0 100.050 Ohm, A 3.9100e-3, B -5.800e-7, C -4.200e-12, "
                       "-200..850 °C, code 6 of Pt 100 (3850).\n"))
      << set.out;
  EXPECT_TRUE(
      std::regex_search(set.out, std::regex(R"(Table: degree \d, off by at most 0\.0\d+ °C)")))
      << set.out;
  EXPECT_TRUE(Contains(set.out, "Read back as written: sensor matched table.\n")) << set.out;
  // Unlock, range, table, code; what was written is what the report shows.
  EXPECT_EQ(Writes(), (Strings{"1028", "768", "784", "772"}));
  const Strings values = Writes(true);
  EXPECT_EQ(values[1], "768=" + WordsOfReport(set.out, "range  768-771"));
  EXPECT_EQ(values[2], "784=" + WordsOfReport(set.out, "  a\\d     "));
  EXPECT_EQ(values[3], "772=[6]");

  EXPECT_NEAR(MeasuredTemperature(Zv3("info", {"--json"})), 150.0, 0.01);
  sim->Command("temperature -120");
  sim->Command("clear");  // the input filter settled at once
  // Over the family's whole range the table is good to a hundredth, and
  // the reading has two decimals.
  EXPECT_NEAR(MeasuredTemperature(Zv3("info", {"--json"})), -120.0, 0.015);

  // info tells the table by the curve it was made from.
  const ProgramResult info = Zv3("info");
  EXPECT_TRUE(Contains(info.out, "Sensor:            custom table\n")) << info.out;
  EXPECT_TRUE(Contains(info.out,
                       "Matched curve:     Pt 100 (3850), matched: R0 100.050 Ohm, A 3.9100e-3, "
                       "B -5.800e-7, C -4."))
      << info.out;
  EXPECT_TRUE(Contains(info.out, "-200..850 °C, fitted within 0.0")) << info.out;
  EXPECT_TRUE(std::regex_search(
      info.out, std::regex(R"(Catalogue curve:   up to 0\.[1-9]\d\d °C from Pt 100 \(3850\)\n)")))
      << info.out;
}

TEST_F(Zv3ProgramTest, TheOlderConstantsAndCalibrationPointsGiveTheSameCurve) {
  StartSim();
  // IEC 60751 in the older form: alpha 0.00385055, delta 1.4998, beta 0.10863.
  const ProgramResult older = Zv3("set", {"--dry-run", "--sensor", "cvd", "--r0", "100", "--alpha",
                                          "0.00385055", "--delta", "1.4998", "--beta", "0.10863"});
  ASSERT_EQ(older.status, 0) << older.err;
  EXPECT_TRUE(Contains(older.out,
                       "Matched sensor: R0 100.000 Ohm, A 3.9083e-3, B -5.775e-7, C -4.183e-12,"))
      << older.out;

  // A certificate's points, of R0 100.021, A 3.9081e-3, B -5.78e-7, C -4.2e-12.
  const std::string file = sim->folder() + "/points.csv";
  {
    std::ofstream csv(file);
    csv << "temperature_c,resistance_ohm\r\n# bath, then furnace\r\n";
    for (double t : {-80.0, -40.0, 0.0, 50.0, 100.0, 150.0, 200.0}) {
      double r = 100.021 * (1 + 3.9081e-3 * t - 5.78e-7 * t * t);
      if (t < 0) r += 100.021 * -4.2e-12 * (t - 100) * t * t * t;
      char line[64];
      snprintf(line, sizeof line, "%.3f,%.5f\r\n", t, r);
      csv << line;
    }
  }
  const ProgramResult points =
      Zv3("set", {"--dry-run", "--sensor", "cvd", "--sensor-points", file, "--range", "-80..200"});
  ASSERT_EQ(points.status, 0) << points.err;
  EXPECT_TRUE(Contains(points.out, "Calibration points fitted: largest residual 0.0000 ohm"))
      << points.out;
  EXPECT_TRUE(Contains(points.out, "C fitted to the points below 0 °C")) << points.out;
  EXPECT_TRUE(
      Contains(points.out, "Matched sensor: R0 100.021 Ohm, A 3.9081e-3, B -5.780e-7, C -4."))
      << points.out;
  EXPECT_TRUE(Contains(points.out, "-80..200 °C")) << points.out;
  EXPECT_TRUE(sim->LogLines().empty());
}

TEST_F(Zv3ProgramTest, ARefusedCurveOrRangeSendsNothing) {
  StartSim();
  const std::string file = sim->folder() + "/points.csv";
  struct Case {
    Args args;
    std::string csv;  // the points file's, when given
    const char* told;
  } const cases[] = {
      {{"--sensor", "cvd"}, "", "--sensor cvd takes the sensor's curve"},
      {{"--r0", "100", "--cvd-a", "3.9e-3"},
       "",
       "give a matched sensor's curve: give --sensor cvd"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "3.9083e-3"},
       "",
       "the sensor's curve needs --cvd-b too"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "3.9e-3", "--cvd-b", "-5.8e-7", "--alpha",
        "0.00385"},
       "",
       "give the curve one way"},
      {{"--sensor", "cvd", "--r0", "5", "--cvd-a", "3.9083e-3", "--cvd-b", "-5.775e-7"},
       "",
       "the matched sensor is refused: R0 5 ohm is outside 10 to 10000 ohm"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "6e-3", "--cvd-b", "-5.775e-7"},
       "",
       "A 0.006 is outside 0.003 to 0.0045"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "3.9e-3", "--cvd-b", "-5.8e-7", "--range",
        "-250..100"},
       "",
       "the range -250..100 °C is not within Pt 100 (3850)'s -200..850 °C"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "3.9e-3", "--cvd-b", "-5.8e-7", "--range",
        "100..50"},
       "",
       "the range's start 100 °C is not below its end 50 °C"},
      {{"--sensor", "cvd", "--r0", "100", "--cvd-a", "3.9e-3", "--cvd-b", "-5.8e-7", "--range",
        "hot"},
       "",
       "\"hot\" is not a range of temperatures MIN..MAX"},
      {{"--sensor", "cvd", "--r0", "1OO", "--cvd-a", "3.9e-3", "--cvd-b", "-5.8e-7"},
       "",
       "\"1OO\" is not a number"},
      {{"--sensor", "cvd", "--sensor-points", "FILE"},
       "0,100\n100,138.5\nhot,cold\n",
       "points.csv:3: \"hot,cold\" is not a point temperature_c,resistance_ohm"},
      {{"--sensor", "cvd", "--sensor-points", "FILE"},
       "0,100\n100,138.5\n",
       "2 calibration points given, at least 3 needed"},
      // A misread value among good ones.
      {{"--sensor", "cvd", "--sensor-points", "FILE"},
       "0,100\n50,119.4\n100,138.61\n150,157.33\n200,175.86\n",
       "is off the curve by"},
      {{"--sensor", "cvd", "--sensor-points", "FILE", "--r0", "100"}, "0,100\n", "leave out --r0"},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    for (std::string& arg : args) {
      if (arg == "FILE") arg = file;
    }
    std::ofstream(file) << c.csv;
    const ProgramResult set = Zv3("set", args);
    EXPECT_EQ(set.status, 2) << c.told;
    EXPECT_TRUE(Contains(set.err, c.told)) << set.err;
  }
  EXPECT_TRUE(sim->LogLines().empty());
}

// A matched sensor's profile puts the same curve into a replacement.
TEST_F(Zv3ProgramTest, AMatchedSensorsProfileRestoresItsCurve) {
  StartSim(kCalibratedSensor);
  Args matched = kCertificate;
  matched.insert(matched.end(), {"--range", "-50..200"});
  ASSERT_EQ(Zv3("set", matched).status, 0);
  const ProgramResult profile = Zv3("info", {"--json"});
  ASSERT_EQ(profile.status, 0) << profile.err;
  EXPECT_TRUE(Contains(profile.out, "\"matched_curve\": {\"r0\": 100.05")) << profile.out;
  const std::string file = sim->folder() + "/unit.json";
  std::ofstream(file) << profile.out;

  StartSim(kCalibratedSensor);
  const ProgramResult set = Zv3("set", {"--from", file});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out, "Matched sensor: R0 100.050 Ohm, A 3.9100e-3, B -5.800e-7"))
      << set.out;
  EXPECT_TRUE(Contains(set.out, "-50..200 °C")) << set.out;
  EXPECT_TRUE(Contains(set.out, "sensor matched table")) << set.out;
  EXPECT_NEAR(MeasuredTemperature(Zv3("info", {"--json"})), 150.0, 0.01);

  // A curve member that is no number is refused before anything is sent.
  std::ofstream(file) << "{\"matched_curve\": {\"r0\": \"100\"}}";
  const size_t before = sim->LogLines().size();
  const ProgramResult bad = Zv3("set", {"--from", file});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "the profile's matched_curve.r0 is not a number")) << bad.err;
  EXPECT_EQ(sim->LogLines().size(), before);
}

}  // namespace
