// The trend's data and scales: the ring of an hour, the statistics and the
// round steps of a pane's value axis, the ticks of its time axis, and the
// file "Uložit…" writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/trend_csv.h"
#include "config/trend_ring.h"
#include "config/trend_scale.h"
#include "config/trend_time_axis.h"
#include "transmitter/registers.h"

namespace {

constexpr int64_t kSecondMs = 1000;
// 2024-05-01T12:03:22.004Z
constexpr int64_t kNoonMs = 1714565002004;
// Built from its bits because the pattern matters: the tests below expect it to count as a fault,
// and a plain NAN as something else ("fault" against "nan" in the CSV).
const float kFault = std::bit_cast<float>(zv3::kNoValueBits);

// Temperature comes first here, while the CSV puts the resistance first.
TrendReading At(int64_t timeMs, float temperature = 21.5f, float resistance = 108.4f) {
  return {timeMs, Measurement{temperature, resistance}};
}
// No values at all, unlike a fault, which is a reading that arrived and holds kFault.
TrendReading Missed(int64_t timeMs) { return {timeMs, std::nullopt}; }

std::vector<int64_t> Times(const TrendRing& ring) {
  std::vector<int64_t> times;
  for (size_t i = 0; i < ring.Size(); ++i)
    times.push_back(ring.At(i).timeMs);
  return times;
}

// Adds 5401 readings, one a second from 0 to 90 minutes. The last is at 90 minutes, so those from
// 30 minutes on stay, and the one exactly an hour old is still among them.
TEST(TrendRingTest, KeepsTheLastHourOfReadings) {
  TrendRing ring;
  const int64_t start = kNoonMs;
  for (int64_t s = 0; s <= 90 * 60; ++s)
    ring.Add(At(start + s * kSecondMs));
  ASSERT_EQ(ring.Size(), 3601u);  // both ends of the hour
  EXPECT_EQ(ring.At(0).timeMs, start + 30 * kMsPerMinute);
  EXPECT_EQ(ring.At(ring.Size() - 1).timeMs, start + 90 * kMsPerMinute);
  // A reading after a pause pushes out everything more than an hour older.
  ring.Add(At(start + 130 * kMsPerMinute));
  // The new reading at 130 minutes moves the limit to 70 minutes: 1201 readings from 70 to 90
  // minutes, both ends counted, and the new one make 1202.
  EXPECT_EQ(ring.Size(), 20 * 60 + 2u);  // 70 to 90 minutes, and the new one
}

TEST(TrendRingTest, AFullRingDropsItsOldestAndFindsTimesAcrossItsWrap) {
  // Room for four, so adding six overwrites the readings of seconds 1 and 2, and index 0 is then
  // second 3.
  TrendRing ring(4);
  for (int64_t t = 1; t <= 6; ++t)
    ring.Add(t == 5 ? Missed(t * kSecondMs) : At(t * kSecondMs));
  EXPECT_EQ(Times(ring), (std::vector<int64_t>{3000, 4000, 5000, 6000}));
  EXPECT_FALSE(ring.At(2).values);  // the missed one kept in its place
  // FirstFrom gives the first reading at or after the time: 3000 finds index 0 and 3001 already
  // index 1. Past the last reading it gives the size, here 4.
  const struct {
    int64_t from;
    size_t index;
  } cases[] = {{0, 0}, {3000, 0}, {3001, 1}, {5000, 2}, {6000, 3}, {6001, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(ring.FirstFrom(c.from), c.index) << c.from;
}

TEST(TrendRingTest, AClockSetBackOrAnotherTransmitterStartsAnew) {
  TrendRing ring;
  ring.TakeSerial(23050017);
  ring.Add(At(kNoonMs));
  ring.Add(At(kNoonMs + kSecondMs));
  ring.TakeSerial(23050017);  // the same one again: kept
  EXPECT_EQ(ring.Size(), 2u);
  // Earlier than the last reading, so the ring is emptied first and holds this one alone; times in
  // it never run backwards.
  ring.Add(At(kNoonMs - kSecondMs));
  EXPECT_EQ(Times(ring), std::vector<int64_t>{kNoonMs - kSecondMs});
  // A new serial number empties the ring at once, before its first reading comes.
  ring.TakeSerial(23050018);
  EXPECT_EQ(ring.Size(), 0u);
  ring.Add(At(kNoonMs));
  EXPECT_EQ(ring.Size(), 1u);
}

// Of the five values after the first reading, the fault and the NAN are left out, so the mean is
// (21 + 22 + 24) / 3. Starting at index 1 keeps the 99.0 out of the maximum.
TEST(TrendSummaryTest, CountsNumbersOnlyAndKeepsTheLastReadingAsItWas) {
  TrendRing ring;
  const float values[] = {21.0f, kFault, 22.0f, NAN, 24.0f};
  int64_t t = kNoonMs;
  ring.Add(At(t, 99.0f));  // before the span
  for (float v : values)
    ring.Add(At(t += kSecondMs, v));
  ring.Add(Missed(t += kSecondMs));
  const TrendSummary summary = Summarise(ring, 1, &Measurement::temperature);
  EXPECT_EQ(summary.count, 3u);
  EXPECT_DOUBLE_EQ(summary.min, 21.0);
  EXPECT_DOUBLE_EQ(summary.max, 24.0);
  EXPECT_NEAR(summary.mean, 67.0 / 3, 1e-6);
  // The last reading is reported even when it is not counted: empty for a missed one, and the
  // fault value itself for a fault.
  EXPECT_FALSE(summary.last);  // missed
  ring.Add(At(t += kSecondMs, kFault));
  const TrendSummary fault = Summarise(ring, 1, &Measurement::temperature);
  ASSERT_TRUE(fault.last);
  EXPECT_TRUE(IsTrendFault(*fault.last));
  EXPECT_FALSE(IsTrendNumber(*fault.last));
  // The temperature's faults do not touch the resistance, which is summarised on its own. The
  // tolerance allows for 108.4 not being exact as a float.
  EXPECT_NEAR(Summarise(ring, 1, &Measurement::resistance).mean, 108.4, 1e-5);
}

// One set of readings, the most intervals the axis may have, and the axis expected from them.
struct AxisCase {
  const char* what;
  std::vector<float> values;  // empty: a span of faults only
  int maxIntervals;
  double low, high, step;
  int decimals;
};

// The axis ends on whole steps, strictly beyond the values. For 0 to 10 with at most 10 intervals,
// a step of 1 would need -1 to 11, which is 12 intervals; a step of 2 gives -2 to 12, which is 7.
TEST(TrendScaleTest, ValueAxesAtRoundStepsWithAMargin) {
  const AxisCase cases[] = {
      {"a settling temperature", {21.4f, 21.6f, 21.5f}, 5, 21.3, 21.7, 0.1, 1},
      {"a flat line", {21.5f, 21.5f, 21.5f}, 5, 21.4, 21.6, 0.05, 2},
      {"a single point", {108.38f}, 5, 108.3, 108.45, 0.05, 2},
      {"a fault-only span", {}, 5, 0, 1, 0.2, 1},
      {"across zero", {-12.3f, 4.1f}, 8, -15, 5, 5, 0},
      {"a sensor's whole range, its margin a step below 0", {18.5f, 390.2f}, 6, -100, 500, 100, 0},
      {"a step just on a round value", {0.0f, 10.0f}, 10, -2, 12, 2, 0},
      {"room for one interval only", {20.0f, 30.0f}, 0, 0, 50, 50, 0},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    TrendRing ring;
    int64_t t = kNoonMs;
    // A fault makes the ring non-empty but leaves the count at 0, and the axis then falls back to
    // 0 to 1.
    if (c.values.empty()) ring.Add(At(t, kFault, kFault));
    for (float v : c.values)
      ring.Add(At(t += kSecondMs, v));
    const TrendSummary summary = Summarise(ring, 0, &Measurement::temperature);
    const ValueAxis axis = RoundAxis(summary, c.maxIntervals);
    EXPECT_NEAR(axis.low, c.low, 1e-9);
    EXPECT_NEAR(axis.high, c.high, 1e-9);
    EXPECT_NEAR(axis.step, c.step, 1e-12);
    EXPECT_EQ(axis.decimals, c.decimals);
    // Whatever the case: the values inside, clear of both ends.
    EXPECT_LE(axis.Intervals(), std::max(1, c.maxIntervals));
    // With no numbers counted there is no minimum or maximum to compare with.
    if (summary.count > 0) {
      EXPECT_LT(axis.low, summary.min);
      EXPECT_GT(axis.high, summary.max);
    }
  }
}

// The span reaches back from `endMs`, which is in UTC; `offsetMinutes` is added to get the local
// time of the labels.
struct TickCase {
  const char* what;
  int64_t endMs;
  int spanMinutes;
  int offsetMinutes;
  int maxTicks;
  std::vector<std::string> labels;
};

TEST(TrendTimeAxisTest, TicksAtRoundStepsOfLocalTime) {
  // 2024-05-01T00:00:30Z
  constexpr int64_t kMidnightMs = 1714521630000;
  // In the first case the span runs from 12:02:22.004 to 12:03:22.004, and steps of ten seconds
  // give six ticks, within the seven allowed. An offset of 345 minutes puts the end at 17:48:22
  // local time, so the last quarter hour shown is 17:45.
  const TickCase cases[] = {
      {"a minute, by ten seconds",
       kNoonMs,
       1,
       0,
       7,
       {"12:02:30", "12:02:40", "12:02:50", "12:03:00", "12:03:10", "12:03:20"}},
      {"ten minutes, by two", kNoonMs, 10, 0, 7, {"11:54", "11:56", "11:58", "12:00", "12:02"}},
      {"an hour at two hours ahead of UTC",
       kNoonMs,
       60,
       120,
       7,
       {"13:10", "13:20", "13:30", "13:40", "13:50", "14:00"}},
      {"an hour at 5:45 ahead of UTC, aligned in local time",
       kNoonMs,
       60,
       345,
       5,
       {"17:00", "17:15", "17:30", "17:45"}},
      {"across midnight",
       kMidnightMs,
       1,
       0,
       5,
       {"23:59:30", "23:59:45", "00:00:00", "00:00:15", "00:00:30"}},
      {"an hour squeezed into two ticks: the longest step", kNoonMs, 60, 0, 1, {"12:00"}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t span = c.spanMinutes * kMsPerMinute;
    const std::vector<TimeTick> ticks = TimeTicks(c.endMs, span, c.offsetMinutes, c.maxTicks);
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) {
      labels.push_back(tick.text);
      // Both ends belong to the span: the case across midnight has ticks exactly on its start,
      // 23:59:30, and on its end, 00:00:30.
      EXPECT_GE(tick.timeMs, c.endMs - span);
      EXPECT_LE(tick.timeMs, c.endMs);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// The CSV gives local time with its offset, so the zone is fixed to make the expected text the
// same on every machine. It stays set for the rest of the process.
void UseUtc() {
#ifdef _WIN32
  _putenv("TZ=UTC0");
  // The C runtime takes up the changed TZ only with this call.
  _tzset();
#else
  setenv("TZ", "UTC0", 1);
  tzset();
#endif
}

TEST(TrendCsvTest, TheKeptReadingsInTheFormatOfTheLogWithCrLf) {
  UseUtc();
  TrendRing ring;
  ring.Add(At(kNoonMs, 21.5f, 108.41f));
  ring.Add(At(kNoonMs + kSecondMs, kFault, kFault));
  // Only the temperature is at fault: each value has a flag of its own, and the resistance is
  // still written.
  ring.Add(At(kNoonMs + 2 * kSecondMs, kFault, 108.38f));
  // A missed reading keeps its line and its time, with both values empty and both flags "missed".
  ring.Add(Missed(kNoonMs + 3 * kSecondMs));
  // A NAN that is not the fault pattern is flagged "nan", and a large value is written out in
  // full, with no exponent.
  ring.Add(At(kNoonMs + 4 * kSecondMs, NAN, 1234567.0f));
  EXPECT_EQ(TrendCsv(ring),
            "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag\r\n"
            "2024-05-01T12:03:22.004+00:00,108.41,,21.50,\r\n"
            "2024-05-01T12:03:23.004+00:00,,fault,,fault\r\n"
            "2024-05-01T12:03:24.004+00:00,108.38,,,fault\r\n"
            "2024-05-01T12:03:25.004+00:00,,missed,,missed\r\n"
            "2024-05-01T12:03:26.004+00:00,1234567.00,,,nan\r\n");
  // An empty ring still gives the header line.
  EXPECT_EQ(TrendCsv(TrendRing()),
            "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag\r\n");
}

}  // namespace
