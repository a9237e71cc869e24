// The units' metrics in the Prometheus text format: what is there, what is
// absent while a unit has no value, and labels that need escaping.
#include "log/prometheus_text.h"

#include <gtest/gtest.h>

#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"

namespace {

// The 123 ms past the second show up in the expected text as 1766318400.123, so a writer that
// dropped the fraction would fail.
constexpr int64_t kStartEpochMs = 1766318400123;  // 2025-12-21 12:00:00.123 UTC
// Built from the bit pattern rather than a float literal, so the faulty reading carries exactly
// the bits the header defines for no value.
const float kNoValue = SingleFromBits(zv3::kNoValueBits);

// One that answers (with a sensor fault in its temperature when `fault`),
// and one that has stopped answering after one reading.
std::vector<BusUnit> Units(bool fault) {
  // The two units differ in what they were told, and the counts in the expected text follow from
  // the calls below: each Logged adds a reading, Logged(true) a missed one as well, and each
  // Failed one to its own kind.
  std::vector<BusUnit> units;
  units.emplace_back(3, 1000);
  // This reference is good only until the next emplace_back, which may move the vector's elements,
  // so the first unit has to be finished before the second is added.
  BusUnit& live = units.back();
  live.serial = 23050017;
  live.identified = true;
  live.Answered(0);
  // The fault replaces the temperature alone; the resistance stays valid so that a test can see
  // the two judged separately.
  live.lastReading = Measurement{fault ? kNoValue : 21.49f, 108.38f};
  // Five milliseconds after the start, which must come out as 1766318400.128.
  live.lastReadingEpochMs = kStartEpochMs + 5;
  live.Logged(false);

  units.emplace_back(10, 1000);
  BusUnit& dead = units.back();
  dead.serial = 23050018;
  dead.identified = true;
  // The unit has a reading, yet its 20 and 107.79 must not appear in the expected text, because it
  // no longer answers; only the time of that reading is still given.
  dead.lastReading = Measurement{20.0f, 107.79f};
  dead.lastReadingEpochMs = kStartEpochMs + 1000;
  dead.Logged(false);
  // Three failures of different kinds follow, each logged as missed. With the good reading before
  // them that makes 4 readings, 3 missed, and a 1 under no_answer, crc_error and stray.
  dead.Failed(FailureKind::kNoAnswer, 2000);
  dead.Logged(true);
  dead.Failed(FailureKind::kCrcError, 3000);
  dead.Logged(true);
  dead.Failed(FailureKind::kStray, 4000);
  dead.Logged(true);
  return units;
}

TEST(PrometheusTextTest, EveryFamilyOnceWithItsUnitsAndNoValueWhileThereIsNone) {
  // The closing brace is left off so that the failure lines can add their kind label after the
  // shared ones.
  const std::string labels3 = "{address=\"3\",serial=\"23050017\",port=\"/dev/ttyUSB0\"";
  const std::string labels10 = "{address=\"10\",serial=\"23050018\",port=\"/dev/ttyUSB0\"";
  // Kinds that never failed are expected with a 0 instead of being left out, and all five kinds of
  // one unit come before those of the next.
  const std::string expected =
      "# HELP zv3_temperature_celsius Temperature of the transmitter's last reading.\n"
      "# TYPE zv3_temperature_celsius gauge\n"
      "zv3_temperature_celsius" +
      labels3 +
      "} 21.49\n"
      "# HELP zv3_resistance_ohms Resistance of the transmitter's last reading.\n"
      "# TYPE zv3_resistance_ohms gauge\n"
      "zv3_resistance_ohms" +
      labels3 +
      "} 108.38\n"
      "# HELP zv3_up Whether the transmitter answered its last request (1) or not (0).\n"
      "# TYPE zv3_up gauge\n"
      "zv3_up" +
      labels3 +
      "} 1\n"
      "zv3_up" +
      labels10 +
      "} 0\n"
      "# HELP zv3_readings_total Readings logged, the missed ones included.\n"
      "# TYPE zv3_readings_total counter\n"
      "zv3_readings_total" +
      labels3 +
      "} 1\n"
      "zv3_readings_total" +
      labels10 +
      "} 4\n"
      "# HELP zv3_missed_total Readings missed.\n"
      "# TYPE zv3_missed_total counter\n"
      "zv3_missed_total" +
      labels3 +
      "} 0\n"
      "zv3_missed_total" +
      labels10 +
      "} 3\n"
      "# HELP zv3_failures_total Failed requests, by kind.\n"
      "# TYPE zv3_failures_total counter\n"
      "zv3_failures_total" +
      labels3 +
      ",kind=\"no_answer\"} 0\n"
      "zv3_failures_total" +
      labels3 +
      ",kind=\"crc_error\"} 0\n"
      "zv3_failures_total" +
      labels3 +
      ",kind=\"broken_reply\"} 0\n"
      "zv3_failures_total" +
      labels3 +
      ",kind=\"exception\"} 0\n"
      "zv3_failures_total" +
      labels3 +
      ",kind=\"stray\"} 0\n"
      "zv3_failures_total" +
      labels10 +
      ",kind=\"no_answer\"} 1\n"
      "zv3_failures_total" +
      labels10 +
      ",kind=\"crc_error\"} 1\n"
      "zv3_failures_total" +
      labels10 +
      ",kind=\"broken_reply\"} 0\n"
      "zv3_failures_total" +
      labels10 +
      ",kind=\"exception\"} 0\n"
      "zv3_failures_total" +
      labels10 +
      ",kind=\"stray\"} 1\n"
      "# HELP zv3_last_reading_timestamp_seconds When the transmitter's last reading came, in "
      "seconds since the epoch.\n"
      "# TYPE zv3_last_reading_timestamp_seconds gauge\n"
      "zv3_last_reading_timestamp_seconds" +
      labels3 +
      "} 1766318400.128\n"
      "zv3_last_reading_timestamp_seconds" +
      labels10 +
      "} 1766318401.123\n"
      "# HELP zv3_log_start_time_seconds When the log started, in seconds since the epoch.\n"
      "# TYPE zv3_log_start_time_seconds gauge\n"
      "zv3_log_start_time_seconds{port=\"/dev/ttyUSB0\"} 1766318400.123\n";
  // The whole text is compared, so the order of families and units and the final newline count
  // too.
  EXPECT_EQ(PrometheusText(Units(false), "/dev/ttyUSB0", kStartEpochMs, 4000), expected);
}

TEST(PrometheusTextTest, ASensorFaultLeavesOnlyThatValueOut) {
  const std::string text = PrometheusText(Units(true), "COM5", kStartEpochMs, 4000);
  // The brace is part of the search because HELP and TYPE lines hold the bare name; only a sample
  // line would match. The second unit gives none either, so there must be no temperature sample at
  // all.
  EXPECT_EQ(text.find("zv3_temperature_celsius{"), std::string::npos) << text;
  EXPECT_NE(text.find("zv3_resistance_ohms{address=\"3\",serial=\"23050017\",port=\"COM5\"} "
                      "108.38\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("NaN"), std::string::npos);
}

TEST(PrometheusTextTest, LabelValuesAreEscaped) {
  EXPECT_EQ(PrometheusLabel("run/zv3"), "run/zv3");
  // Backslash, double quote and newline are the characters escaped here, the newline becoming a
  // backslash and the letter n.
  EXPECT_EQ(PrometheusLabel("C:\\a\"b\nc"), "C:\\\\a\\\"b\\nc");
  // A unit whose serial number has not been read yet has an empty one.
  std::vector<BusUnit> units;
  // Nothing is called on this unit, so it has neither answered nor failed, and its zv3_up is
  // expected to be 0.
  units.emplace_back(7, 1000);
  const std::string text = PrometheusText(units, "x", kStartEpochMs, 0);
  EXPECT_NE(text.find("zv3_up{address=\"7\",serial=\"\",port=\"x\"} 0\n"), std::string::npos)
      << text;
}

}  // namespace
