// A unit of a bus log: when it goes offline, how often it is asked then,
// when it is back, and its health.
#include "log/bus_unit.h"

#include <gtest/gtest.h>

#include "log/bus_health.h"
#include "readings/json_reader.h"

namespace {

constexpr uint32_t kIntervalMs = 1000;

// Misses a unit at every interval from `fromMs`, asking it whenever it is
// due; gives the times it was asked.
std::vector<int64_t> AskedWhileDead(BusUnit& unit, int64_t fromMs, int64_t untilMs) {
  std::vector<int64_t> asked;
  for (int64_t t = fromMs; t < untilMs; t += kIntervalMs) {
    if (!unit.Due(t)) continue;
    asked.push_back(t);
    unit.Failed(FailureKind::kNoAnswer, t);
  }
  return asked;
}

// The answer at 1000 clears the miss at 0, so it takes the misses at 2000 and 3000 to go offline.
// The backoff is then 2000 ms from the last miss: not due at 4000, due at 5000. Once back, the
// unit is due after one plain interval again, at 6000.
TEST(BusUnitTest, TwoMissesInARowTakeItOffline) {
  BusUnit unit(3, kIntervalMs);
  EXPECT_EQ(unit.Failed(FailureKind::kCrcError, 0), BusUnit::Change::kNone);
  EXPECT_TRUE(unit.Online());
  // A success between misses starts the count again.
  EXPECT_EQ(unit.Answered(1000), BusUnit::Change::kNone);
  EXPECT_EQ(unit.Failed(FailureKind::kNoAnswer, 2000), BusUnit::Change::kNone);
  EXPECT_EQ(unit.Failed(FailureKind::kNoAnswer, 3000), BusUnit::Change::kOffline);
  EXPECT_FALSE(unit.Online());
  EXPECT_EQ(unit.BackoffMs(), 2 * kIntervalMs);
  EXPECT_FALSE(unit.Due(4000));
  EXPECT_TRUE(unit.Due(5000));
  EXPECT_EQ(unit.Answered(5000), BusUnit::Change::kBack);
  EXPECT_TRUE(unit.Online());
  EXPECT_TRUE(unit.Due(6000));
}

// The miss at 1000 is the second and sets 2 s, which gives 3000; 4 s more give 7000, and so on to
// 63000. Doubling 32 s would make 64 s, so the cap cuts it to 60 s and the next is 123000. After
// 243000 the unit would be due at 303000, past the end.
TEST(BusUnitTest, TheBackoffDoublesUpToItsCap) {
  BusUnit unit(3, kIntervalMs);
  const std::vector<int64_t> asked = AskedWhileDead(unit, 0, 300000);
  // Two misses, then periods of 2, 4, 8, 16, 32 and 60 s (the cap) on.
  const std::vector<int64_t> expected = {0,     1000,  3000,   7000,   15000,
                                         31000, 63000, 123000, 183000, 243000};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(unit.BackoffMs(), kBackoffCapMs);
}

// With the 60 s cap alone, an offline unit would be asked more often than one that answers; the
// backoff stays at the interval of 100 s instead.
TEST(BusUnitTest, ALongIntervalIsItsOwnCap) {
  const uint32_t intervalMs = 100000;  // longer than the 60 s cap
  BusUnit unit(3, intervalMs);
  unit.Failed(FailureKind::kNoAnswer, 0);
  unit.Failed(FailureKind::kNoAnswer, intervalMs);
  EXPECT_EQ(unit.BackoffMs(), intervalMs);
}

// Doubling an interval of 0 gives 0 again, which would leave a dead unit due at once; the backoff
// must be above that.
TEST(BusUnitTest, TheBackoffIsNever0) {
  BusUnit unit(3, 0);
  unit.Failed(FailureKind::kNoAnswer, 0);
  unit.Failed(FailureKind::kNoAnswer, 0);
  EXPECT_GT(unit.BackoffMs(), 0u);
  EXPECT_FALSE(unit.Due(0));
}

// With false as the third argument the unit never goes offline: ten misses, at 0 to 9000, and it
// is still asked at each interval.
TEST(BusUnitTest, TheOneUnitOfALogIsAskedEveryTime) {
  BusUnit unit(1, kIntervalMs, false);
  EXPECT_EQ(AskedWhileDead(unit, 0, 10000).size(), 10u);
  EXPECT_TRUE(unit.Online());
}

// Logged counts readings and misses, Failed counts kinds and times the outage, and the two are
// separate: the stray at 5500 adds a fourth failure but no fourth miss. It does not restart the
// outage either, which runs from 5000. At 6000 that is 1000 ms, so the earlier 3000 is still the
// longest; at 10000 it is 5000 and takes over.
TEST(BusUnitTest, HealthCountsKindsAndTheLongestOutage) {
  BusUnit unit(3, kIntervalMs);
  unit.Logged(false);
  unit.Failed(FailureKind::kCrcError, 1000);
  unit.Logged(true);
  unit.Failed(FailureKind::kNoAnswer, 2000);
  unit.Logged(true);
  unit.Answered(4000);  // out from 1000 to 4000
  unit.Logged(false);
  unit.Failed(FailureKind::kException, 5000);
  unit.Logged(true);
  unit.Failed(FailureKind::kStray, 5500);
  UnitHealth health = unit.HealthAt(6000);
  EXPECT_EQ(health.readings, 5u);
  EXPECT_EQ(health.missed, 3u);
  EXPECT_EQ(health.failures[size_t(FailureKind::kNoAnswer)], 1u);
  EXPECT_EQ(health.failures[size_t(FailureKind::kCrcError)], 1u);
  EXPECT_EQ(health.failures[size_t(FailureKind::kBrokenReply)], 0u);
  EXPECT_EQ(health.failures[size_t(FailureKind::kException)], 1u);
  EXPECT_EQ(health.failures[size_t(FailureKind::kStray)], 1u);
  EXPECT_EQ(health.longestOutageMs, 3000);
  // An outage still going on counts up to now.
  EXPECT_EQ(unit.HealthAt(10000).longestOutageMs, 5000);
}

TEST(BusHealthTest, TableAndStatusHoldEveryUnit) {
  std::vector<BusUnit> units = {BusUnit(3, kIntervalMs), BusUnit(4, kIntervalMs)};
  units[0].serial = 23050017;
  units[0].Logged(false);
  units[0].lastReading = Measurement{21.49f, 108.38f};
  units[0].lastReadingTime = "2024-05-01T14:03:22.004+02:00";
  // Two failures in a row take this unit offline, and its outage runs from the first, at 0, so at
  // 2500 it is 2.5 s. Its serial number is left unset, which shows as ? in the table and as null
  // in the JSON.
  units[1].Failed(FailureKind::kNoAnswer, 0);
  units[1].Failed(FailureKind::kStray, 1000);
  units[1].Logged(true);
  units[1].Logged(true);

  const std::string table = HealthTable(units, 2500);
  EXPECT_EQ(table,
            "address  serial    readings  missed  no answer  CRC error  broken reply  exception  "
            "stray  longest outage  online\n"
            "3        23050017  1         0       0          0          0             0          "
            "0      0 s             yes\n"
            "4        ?         2         2       1          0          0             0          "
            "1      2.5 s           no\n");

  JsonValue status;
  std::string error;
  ASSERT_TRUE(ParseJson(StatusJson(units, 2500, "2024-05-01T14:03:23.000+02:00"), status, error))
      << error;
  const JsonValue* list = status.Member("units");
  // The checks that stop the test come before the list is used, since the lines below read through
  // the pointer and both items.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 2u);
  const JsonValue& first = list->items[0];
  EXPECT_EQ(first.Member("serial")->number, 23050017);
  EXPECT_TRUE(first.Member("online")->boolean);
  // Equal only because the JSON holds the short decimal 21.49: the float 21.49f widened to a
  // double would differ from it.
  EXPECT_EQ(first.Member("last_reading")->Member("temperature_c")->number, 21.49);
  const JsonValue& second = list->items[1];
  EXPECT_EQ(second.Member("serial")->kind, JsonValue::kNull);
  EXPECT_FALSE(second.Member("online")->boolean);
  EXPECT_EQ(second.Member("failures")->Member("no_answer")->number, 1);
  EXPECT_EQ(second.Member("failures")->Member("stray")->number, 1);
  EXPECT_EQ(second.Member("longest_outage_s")->number, 2.5);
  EXPECT_EQ(second.Member("last_reading")->kind, JsonValue::kNull);
}

}  // namespace
