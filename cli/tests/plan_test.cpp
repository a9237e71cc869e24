// The plans behind the commands: the scan's order and time-outs, the
// check of a read-back after a change, the settings after a restart, and
// the log's time stamps.
#include <gtest/gtest.h>

#include <cmath>

#include <set>

#include "cli/scan_plan.h"
#include "cli/set_check.h"
#include "link/modbus_master.h"
#include "readings/time_stamp.h"
#include "tests/support/broken_down_time.h"

namespace {

// Writes each setting as its rate and parity letter with a blank after it, such as "19200E ". The
// letters stand in the order of the parity index: 0 is N, 1 O, 2 E and 3 M.
std::string Names(const std::vector<LineSetting>& order) {
  const char* const parities[] = {"N", "O", "E", "M"};
  std::string names;
  for (const LineSetting& s : order)
    names += std::to_string(BaudRateTable[s.baudIndex]) + parities[s.parityIndex] + " ";
  return names;
}

TEST(ScanPlanTest, LikelySettingsFirstAndEveryOneOnce) {
  const std::vector<LineSetting> order = ScanOrder();
  // The text fixes the order and would show a setting that came twice. The rates start at 19200
  // and then alternate between faster and slower ones while both are left.
  EXPECT_EQ(Names(order),
            "19200E 19200O 19200N 19200M 38400E 38400O 38400N 38400M "
            "9600E 9600O 9600N 9600M 57600E 57600O 57600N 57600M "
            "4800E 4800O 4800N 4800M 115200E 115200O 115200N 115200M "
            "2400E 2400O 2400N 2400M 1200E 1200O 1200N 1200M ");
  std::set<std::pair<int, int>> seen;
  for (const LineSetting& s : order)
    seen.insert({s.baudIndex, s.parityIndex});
  // Compares with the sizes of the tables, 8 rates by 4 parities now, so a rate added to the table
  // but not to the scan is noticed.
  EXPECT_EQ(seen.size(), size_t(kBaudIndexCount) * kParityIndexCount);
  EXPECT_EQ(order[0].baudIndex, kDefaultCommSettings.baudIndex);
  EXPECT_EQ(order[0].parityIndex, kDefaultCommSettings.parityIndex);
}

TEST(ScanPlanTest, NarrowedToARateOrAParity) {
  // Arguments are table indices, not rates: 3 is 9600 and 7 is 115200. An empty optional leaves
  // that side open, and what remains keeps the order of the full scan.
  EXPECT_EQ(Names(ScanOrder(uint8_t(3))), "9600E 9600O 9600N 9600M ");
  EXPECT_EQ(Names(ScanOrder({}, uint8_t(MARKPARITY))),
            "19200M 38400M 9600M 57600M 4800M 115200M 2400M 1200M ");
  EXPECT_EQ(Names(ScanOrder(uint8_t(7), uint8_t(NOPARITY))), "115200N ");
}

TEST(ScanPlanTest, ATryWaitsForTheRequestItsSilenceAndTheAllowanceOnly) {
  // Per rate: the 8-byte request's time on the line, which the master waits
  // out itself, and 4 characters of silence, both rounded up to ms; then
  // the master's per-character time for the reply's 5-byte header.
  struct Lead {
    uint32_t rate, requestMs, silenceMs;
  };
  // The figures follow from 11 bits a character: at 1200 baud the request's 88 bits take 73.3 ms,
  // so 74, and the 44 bits of silence take 36.7 ms, so 37.
  const Lead leads[] = {{1200, 74, 37}, {2400, 37, 19}, {4800, 19, 10}, {9600, 10, 5},
                        {19200, 5, 3},  {38400, 3, 2},  {57600, 2, 1},  {115200, 1, 1}};
  for (const auto& [rate, requestMs, silenceMs] : leads) {
    const LineTimeouts scan = ScanTimeouts(rate, 20);
    const LineTimeouts full = ModbusMaster::TimeoutsFor(rate);
    // Only this constant differs from the master's own time-outs; the time per byte and for
    // writing must stay equal to them.
    EXPECT_EQ(scan.readConstantMs, silenceMs + 20) << rate;
    EXPECT_EQ(scan.readPerByteMs, full.readPerByteMs) << rate;
    EXPECT_EQ(scan.writeConstantMs, full.writeConstantMs) << rate;
    // At 19200 baud this is 5 + 3 + 20 + 5 * 1 = 33 ms, the figure that the worst case below
    // builds on.
    EXPECT_EQ(SilentTryMs(rate, 20), requestMs + silenceMs + 20 + 5 * full.readPerByteMs) << rate;
    // Well inside the master's budget for a silent transmitter.
    EXPECT_LT(SilentTryMs(rate, 20), 5 * full.readPerByteMs + full.readConstantMs) << rate;
  }
}

TEST(ScanPlanTest, WorstCaseIsEveryTrySilent) {
  // 247 addresses at 181 + 101 + 64 + 45 + 33 + 30 + 28 + 27 ms, four parities
  // each, and the driver's reinitialisation for each of the 32 settings.
  EXPECT_EQ(WorstCaseMs(ScanOrder(), 20), 247u * 4 * 509 + 32 * kLineSettingChangeMs);
  // One setting is left, so one change of the line and 247 tries at 33 ms each.
  EXPECT_EQ(WorstCaseMs(ScanOrder(uint8_t(4), uint8_t(EVENPARITY)), 20),
            247u * 33 + kLineSettingChangeMs);
  // The allowance counts once in a try: 5 + 3 + 1000 + 5 = 1013 ms.
  EXPECT_EQ(WorstCaseMs(ScanOrder(uint8_t(4), uint8_t(EVENPARITY)), 1000),
            247u * 1013 + kLineSettingChangeMs);
  // Behind the network each try waits the network's allowance more.
  EXPECT_EQ(SilentTryMs(19200, 20, 500), 33u + 500);
  EXPECT_EQ(WorstCaseMs(ScanOrder(uint8_t(4), uint8_t(EVENPARITY)), 20, 500),
            247u * 533 + kLineSettingChangeMs);
}

TEST(ScanPlanTest, DurationsRoundUpToSeconds) {
  // Rounding comes before the split into units: 59001 ms becomes 60 s and so "1 min 0 s", and
  // 496964 ms becomes 497 s, 8 * 60 + 17. Leading units that are zero are left out, but those
  // after the first are always written.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 s"},
      {1, "1 s"},
      {1000, "1 s"},
      {59001, "1 min 0 s"},
      {496964, "8 min 17 s"},
      {3600000, "1 h 0 min 0 s"},
      {3725000, "1 h 2 min 5 s"},
  };
  for (const auto& [ms, text] : cases)
    EXPECT_EQ(DurationText(ms), text) << ms;
}

// The change of the setting whose option is `option`.
std::optional<uint16_t>& Change(SetOptions& options, const std::string& option) {
  for (const SetSetting& setting : SetSettings()) {
    // A reference into options, so that the caller can assign the new value through it.
    if (option == setting.option) return options.changes[PositionOf(setting)];
  }
  // Marks the test as failed but does not end it, so some reference still has to be returned.
  ADD_FAILURE() << "no setting " << option;
  return options.changes.front();
}

// Starts each test with six changes and a read-back that agrees with all of them; a test then
// spoils the values it is about.
class SetCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Change(written, "wiring") = 2;
    Change(written, "sensor") = 3;
    Change(written, "filter") = 5;
    Change(written, "new-address") = 200;
    Change(written, "new-baud") = 5;
    Change(written, "new-parity") = ODDPARITY;
    // As written.
    read.wiring = 2;
    read.sensorCode = 6;
    read.sensorTableRead = true;
    // Points into the fixture's own catalogue. With sensorTableRead set, a null pointer here
    // stands for a table that is none of the catalogue's, and is reported as "custom table".
    read.sensor = &catalogue.At(3);
    read.filter = 5;
    // The order is address, baud index, parity, whereas CommSettings takes baud index, parity,
    // address. Mixing them up still compiles.
    read.comm = CommRegisters{200, 5, ODDPARITY};
  }

  SensorCatalogue catalogue;
  SetOptions written;
  ReadBackValues read;
};

TEST_F(SetCheckTest, ChangesInTheOrderTheyAreWritten) {
  // The values are shown as the user knows them: baud index 5 as 38400, sensor 3 by its name in
  // the catalogue.
  EXPECT_EQ(ChangeTexts(written, catalogue),
            (std::vector<std::string>{"wiring Čtyřdrát", "sensor Pt 1000 (3850)", "filter 5 s",
                                      "address 200", "baud rate 38400", "parity Odd"}));
  EXPECT_TRUE(ChangeTexts(SetOptions(), catalogue).empty());
}

TEST_F(SetCheckTest, AReadBackAsWrittenHasNoProblems) {
  EXPECT_TRUE(ReadBackProblems(written, read, catalogue).empty());
  // What was not written is not looked at.
  SetOptions filterOnly;
  Change(filterOnly, "filter") = 5;
  // Everything but the filter stays unread in this one, which must not count as a problem.
  ReadBackValues filterRead;
  filterRead.filter = 5;
  EXPECT_TRUE(ReadBackProblems(filterOnly, filterRead, catalogue).empty());
}

TEST_F(SetCheckTest, EachValueThatDiffersOrIsMissingIsNamed) {
  read.wiring = 0;
  read.sensor = &catalogue.At(0);
  read.filter.reset();
  // The address still agrees, so it is missing from the list below. Index 8 lies past the last
  // rate, 7, and is shown as the bare number.
  read.comm = CommRegisters{200, 8, NOPARITY};
  EXPECT_EQ(ReadBackProblems(written, read, catalogue),
            (std::vector<std::string>{
                "the wiring reads back as Dvoudrát, not Čtyřdrát",
                "the sensor reads back as Pt 100 (3850), not Pt 1000 (3850)",
                "the filter could not be read back",
                "the baud rate reads back as invalid (8), not 38400",
                "the parity reads back as None, not Odd",
            }));
  read.sensor = nullptr;
  // The three values come from one read, yet each gets its own message: with the wiring, sensor
  // and filter from above that makes six.
  read.comm.reset();
  const std::vector<std::string> problems = ReadBackProblems(written, read, catalogue);
  ASSERT_EQ(problems.size(), 6u);
  EXPECT_EQ(problems[1], "the sensor reads back as custom table, not Pt 1000 (3850)");
  EXPECT_EQ(problems[3], "the address could not be read back");
  // Now the table itself is unread, which takes precedence over the null sensor: no longer "custom
  // table" but a failed read.
  read.sensorTableRead = false;
  EXPECT_EQ(ReadBackProblems(written, read, catalogue)[1], "the sensor could not be read back");
}

// A matched sensor's registers are checked bit for bit: a table that
// rounds to the same decimals, a range a bit off, or another code is no
// sensor as written.
TEST_F(SetCheckTest, AMatchedSensorReadsBackBitForBit) {
  SetOptions matched;
  // Says only that a matched sensor is written; its table, range and code are in options.matched,
  // set below.
  Change(matched, "sensor") = kMatchedSensor;
  MatchedSensor sensor = MatchSensor({100.05, 3.91e-3, -5.8e-7, -4.2e-12}, 0.0, 150.0, catalogue);
  // Without a made sensor its setting is of no use to the checks that follow, so the test ends
  // here.
  ASSERT_TRUE(sensor.made) << sensor.refusal;
  matched.matched = sensor;
  const SensorSetting& setting = sensor.setting;
  ReadBackValues as;
  as.sensorTableRead = true;
  as.sensorCode = setting.code;
  as.table = setting.table;
  as.range = setting.range;
  EXPECT_TRUE(ReadBackProblems(matched, as, catalogue).empty());
  EXPECT_EQ(ChangeTexts(matched, catalogue), std::vector<std::string>{"sensor matched table"});

  // Each case below starts from a fresh copy of the agreeing read-back, so that exactly one thing
  // differs.
  ReadBackValues table = as;
  // The next float towards 1, the smallest change there is, which a comparison of rounded decimals
  // could miss.
  table.table->a[3] = std::nextafter(table.table->a[3], 1.0f);
  const std::vector<std::string> tableProblems = ReadBackProblems(matched, table, catalogue);
  ASSERT_EQ(tableProblems.size(), 1u);
  // rfind from position 0 finds the text only at the very start, so this checks the beginning and
  // leaves the printed numbers open.
  EXPECT_EQ(tableProblems[0].rfind("the sensor table reads back with a3 = ", 0), 0u)
      << tableProblems[0];
  ReadBackValues range = as;
  range.range->upper = std::nextafter(range.range->upper, 0.0f);
  ASSERT_EQ(ReadBackProblems(matched, range, catalogue).size(), 1u);
  EXPECT_EQ(ReadBackProblems(matched, range, catalogue)[0].rfind("the sensor range reads back", 0),
            0u);
  ReadBackValues code = as;
  code.sensorCode = 7;
  EXPECT_EQ(ReadBackProblems(matched, code, catalogue),
            std::vector<std::string>{"the sensor code reads back as 7, not 6"});
  ReadBackValues unread = as;
  // One missing part is enough for the common message; the table and code that were read are then
  // not judged singly.
  unread.range.reset();
  EXPECT_EQ(ReadBackProblems(matched, unread, catalogue),
            std::vector<std::string>{
                "the matched sensor's table, range and code could not be read back"});
}

TEST_F(SetCheckTest, WhatIsHeldSaysWhatWasNotReadAndWhatAwaitsARestart) {
  // The settings with which the transmitter is reached now. A register that differs from them is
  // marked "(after restart)", one that equals them is not.
  const CommSettings reached = {4, EVENPARITY, 1};
  EXPECT_EQ(HeldText(read, reached, catalogue),
            "wiring Čtyřdrát, sensor Pt 1000 (3850), filter 5 s, address 200 (after restart), "
            "baud rate 38400 (after restart), parity Odd (after restart)");
  read.wiring.reset();
  read.sensorTableRead = false;
  // Unlike in ReadBackProblems, the three unread values share one phrase here.
  read.comm.reset();
  EXPECT_EQ(HeldText(read, reached, catalogue),
            "wiring not read, sensor not read, filter 5 s, address, baud rate and parity not read");
  read.sensorTableRead = true;
  read.sensor = nullptr;
  // Equal to reached, address 1, index 4 and even parity, so the marks are gone.
  read.comm = CommRegisters{1, 4, EVENPARITY};
  EXPECT_EQ(HeldText(read, reached, catalogue),
            "wiring not read, sensor custom table, filter 5 s, address 1, baud rate 19200, "
            "parity Even");
}

TEST(CommAfterRestartTest, ValidRegistersTakeEffectOthersStay) {
  const CommSettings current = {4, EVENPARITY, 1};
  // Prints baud index, parity and address, in the order of CommSettings and not of the registers.
  auto after = [&](std::optional<CommRegisters> registers) {
    const CommSettings c = CommAfterRestart(registers, current);
    return std::to_string(c.baudIndex) + "/" + std::to_string(c.parityIndex) + "/" +
           std::to_string(c.address);
  };
  EXPECT_EQ(after(std::nullopt), "4/2/1");
  EXPECT_EQ(after(CommRegisters{200, 5, ODDPARITY}), "5/1/200");
  EXPECT_EQ(after(CommRegisters{247, 7, MARKPARITY}), "7/3/247");
  // Each value is just out of range: address 0 is below 1, index 8 above 7 and parity 4 above 3.
  // All three keep their current value.
  EXPECT_EQ(after(CommRegisters{0, 8, 4}), "4/2/1");
  // The values are judged one by one: address 248 is above 247 and stays 1, while baud index 0 and
  // parity 0 are valid and take effect.
  EXPECT_EQ(after(CommRegisters{248, 0, 0}), "0/0/1");
}

TEST(TimeStampTest, IsoLocalTimeWithItsOffset) {
  // After the local time come its offset in minutes and the milliseconds: 120 gives +02:00, and 4
  // is padded to .004.
  EXPECT_EQ(FormatTimeStamp(Tm(2024, 5, 1, 14, 3, 22), 120, 4), "2024-05-01T14:03:22.004+02:00");
  // -570 minutes are 9 h 30 min behind. The sign must be taken off before the division, or the
  // minutes would come out negative as well.
  EXPECT_EQ(FormatTimeStamp(Tm(1999, 12, 31, 23, 59, 59), -570, 999),
            "1999-12-31T23:59:59.999-09:30");
  EXPECT_EQ(FormatTimeStamp(Tm(2024, 1, 1, 0, 0, 0), 0, 0), "2024-01-01T00:00:00.000+00:00");
}

TEST(TimeStampTest, OffsetsAcrossDaysMonthsAndYears) {
  EXPECT_EQ(OffsetMinutes(Tm(2024, 5, 1, 14, 3, 0), Tm(2024, 5, 1, 12, 3, 0)), 120);
  // 2024 is a leap year, so 29 February is the day before 1 March, and 23:00 to 01:00 is two
  // hours.
  EXPECT_EQ(OffsetMinutes(Tm(2024, 3, 1, 1, 0, 0), Tm(2024, 2, 29, 23, 0, 0)), 120);
  // Local time first, UTC second: 14:30 on the last day of the year is 9 h 30 min before midnight.
  EXPECT_EQ(OffsetMinutes(Tm(2023, 12, 31, 14, 30, 0), Tm(2024, 1, 1, 0, 0, 0)), -570);
  // 13 h 45 min ahead, 13 * 60 + 45 = 825, with the year changing in between.
  EXPECT_EQ(OffsetMinutes(Tm(2025, 1, 1, 13, 44, 0), Tm(2024, 12, 31, 23, 59, 0)), 825);
}

TEST(TimeStampTest, NowHasTheFormat) {
  const std::string stamp = LocalTimeStamp(std::chrono::system_clock::now());
  // 23 characters up to the milliseconds and 6 for the offset. The time itself is unknown, so only
  // the form is checked, and a wrong length ends the test before the positions are read.
  ASSERT_EQ(stamp.size(), 29u) << stamp;
  for (size_t i : {4, 7})
    EXPECT_EQ(stamp[i], '-') << stamp;
  EXPECT_EQ(stamp[10], 'T');
  EXPECT_EQ(stamp[19], '.');
  EXPECT_TRUE(stamp[23] == '+' || stamp[23] == '-') << stamp;
}

}  // namespace
