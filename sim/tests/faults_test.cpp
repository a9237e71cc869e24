// Fault injection through the control commands, as the control socket and
// the start-up options give them.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/control_commands.h"
#include "sim/tests/device_fixture.h"

namespace {

using sim::DropReason;

// Each test switches a fault on by command, sends a frame through the fixture's handler and
// compares the result with the healthy one. Commands run against the unit alone, with no bus or
// line around it, and change the same faults and registers the handler uses. Faults stay on until
// switched off, so a test that goes through several ends one before starting the next, or their
// effects would mix.
class FaultsTest : public DeviceFixture {
 protected:
  std::string Command(const std::string& line) { return sim::RunControlCommand(line, unit, nowMs); }
  void On(const std::string& line) { ASSERT_EQ(Command(line), "ok") << line; }

  const Bytes request = ReadHolding(zv3::kCommSettingsRegister, zv3::kCommSettingsCount);
  // The complete 11-byte answer to the request above with default settings: slave, function, byte
  // count, three words and the CRC.
  const Bytes healthy = ReadReply(1, 3, {1, 4, 2});
};

TEST_F(FaultsTest, SilenceAnswersNothingAndDoesNothing) {
  On("silence on");
  const sim::Outcome outcome = Send(WriteSingle(zv3::kFilterRegister, 9));
  EXPECT_EQ(outcome.drop, DropReason::kSilenced);
  EXPECT_EQ(outcome.reply.size, 0u);
  On("silence off");
  // The write of 9 sent during the silence must not have been carried out, only left unanswered.
  EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{settings.filterSeconds});
}

TEST_F(FaultsTest, ReplyBytesAreCutCorruptedOrExtended) {
  On("cut 4");
  // Four bytes remain: slave, function, byte count and the first data byte.
  EXPECT_EQ(Hex(Reply(request)), Hex(Bytes(healthy.begin(), healthy.begin() + 4)));
  On("cut 0");
  On("crc on");
  Bytes corrupt = Reply(request);
  EXPECT_FALSE(sim::CrcIntact(corrupt.data(), corrupt.size()));
  // The damage is confined to the last byte: without it the reply equals the healthy one.
  corrupt.pop_back();
  EXPECT_EQ(Hex(corrupt), Hex(Bytes(healthy.begin(), healthy.end() - 1)));
  On("crc off");
  On("extra 3");
  Bytes extended = healthy;
  // Extra bytes follow the intact CRC, so the 11-byte reply grows to 14.
  extended.insert(extended.end(), 3, sim::kExtraByte);
  EXPECT_EQ(Hex(Reply(request)), Hex(extended));
  On("extra 0");
  EXPECT_EQ(Hex(Reply(request)), Hex(healthy));
}

TEST_F(FaultsTest, DelayedAndLateReplies) {
  On("delay 250");
  EXPECT_EQ(Send(request).delayMs, 250u);
  On("delay 0");
  On("late 2");
  // The count is used up reply by reply: two come late and the third is on time without a command
  // to end the fault.
  for (int i = 0; i < 2; ++i) {
    const sim::Outcome late = Send(request);
    EXPECT_EQ(late.delayMs, sim::kLateReplyMs);
    EXPECT_TRUE(late.marks.late);
    // A late reply is correct in content; only its timing is wrong.
    EXPECT_EQ(Hex(Bytes(late.reply.bytes, late.reply.bytes + late.reply.size)), Hex(healthy));
  }
  EXPECT_EQ(Send(request).delayMs, 0u);
  // The number may be left out. The fault is switched off again before any request could use it
  // up.
  On("late");
  On("late off");
  EXPECT_EQ(Send(request).delayMs, 0u);
}

TEST_F(FaultsTest, InjectedExceptionHitsRequestsTouchingTheRegister) {
  // Register 513 is the baud index. The three-word read covers it and a write to it hits it, but a
  // read of the address register alone does not.
  On("exception 6 513");
  EXPECT_EQ(Hex(Reply(request)), Hex(ExceptionReply(1, 3, 6)));
  EXPECT_EQ(Send(WriteSingle(zv3::kBaudIndexRegister, 0)).exception, 6);
  EXPECT_EQ(Send(ReadHolding(zv3::kAddressRegister, 1)).exception, 0);
  EXPECT_EQ(Send(ReadInput(513, 1)).exception, 6);  // before the map is looked at
  On("exception off");
  EXPECT_EQ(Holding(zv3::kBaudIndexRegister, 1)[0], kDefaultCommSettings.baudIndex);
}

TEST_F(FaultsTest, ModelFaultsShowInTheRegisters) {
  On("identity PT-X 2");
  // Two characters a word, the first in the low byte: 'P' 0x50 and 'T' 0x54 make 0x5450, "-X"
  // makes 0x582D, " 2" makes 0x3220, and zeros fill the rest.
  EXPECT_EQ(Hex(Reply(ReadInput(zv3::kIdentityRegister, zv3::kIdentityCount))),
            Hex(ReadReply(1, 4, {0x5450, 0x582D, 0x3220, 0x0000})));
  // Without a name the command brings the unit's own identity back, "ZV3".
  On("identity");
  EXPECT_EQ(Hex(Reply(ReadInput(zv3::kIdentityRegister, 2))), Hex(ReadReply(1, 4, {0x565A, 0x33})));

  // Out-of-range values, as a misconfigured transmitter would show them.
  const std::pair<uint16_t, uint16_t> forced[] = {
      {zv3::kAddressRegister, 0},     {zv3::kAddressRegister, 248}, {zv3::kBaudIndexRegister, 8},
      {zv3::kWiringRegister, 3},      {zv3::kFilterRegister, 31},   {zv3::kSensorCodeRegister, 9},
      {zv3::kParityIndexRegister, 4},
  };
  for (const auto& [reg, value] : forced) {
    On("set " + std::to_string(reg) + " " + std::to_string(value));
    // The reads go to slave 1 and are answered even while the address register holds 0 or 248: a
    // forced value does not move the unit.
    EXPECT_EQ(Holding(reg, 1)[0], value) << reg;
  }

  On("nan 9");
  // Each coefficient takes two registers, so number 9 starts at offset 18. The low word comes
  // first: 0x0000 and 0x7FC0 make 0x7FC00000, a NaN.
  EXPECT_EQ(Holding(zv3::kSensorTableRegister + 18, 2), (std::vector<uint16_t>{0x0000, 0x7FC0}));
}

TEST_F(FaultsTest, SimulatedTemperatureAndBrokenSensor) {
  // Register 256 is the filter time. With 0 a new temperature shows at once; otherwise it would
  // lag, as the clock does not move here.
  On("set 256 0");
  On("temperature -35.25");
  EXPECT_NEAR(Measurement().first, -35.25, 0.05);
  On("broken on");
  EXPECT_EQ(MeasurementBits(), std::make_pair(zv3::kNoValueBits, zv3::kNoValueBits));
  On("broken off");
  EXPECT_NEAR(Measurement().first, -35.25, 0.05);
}

// The temperature a sensor of the catalogue can be at, and no other: far
// beyond it no single-precision reading is left, and the filter would
// carry the infinity into every later reading.
TEST_F(FaultsTest, TemperaturesOutsideTheSensorsRangeAreRefused) {
  On("set 256 0");
  const std::pair<const char*, float> taken[] = {
      {"temperature -200", -200}, {"temperature 850", 850}, {"temperature 1e-300", 0}};
  for (const auto& [line, degrees] : taken) {
    On(line);
    EXPECT_NEAR(Measurement().first, degrees, 0.05) << line;
  }
  On("set 256 5");
  for (const char* line : {"temperature 1e300", "temperature -1e39", "temperature 850.01",
                           "temperature -200.5", "temperature 0x1p1000"}) {
    EXPECT_EQ(Command(line),
              "error temperature takes degrees C from -200 to 850, the sensors' range")
        << line;
    nowMs += 1000;
    EXPECT_TRUE(std::isfinite(Measurement().first)) << line;
  }
  On("temperature 20");
  On("clear");
  EXPECT_NEAR(Measurement().first, 20, 0.05);
}

// The filter's output jumps to the temperature: what clear leaves reads as
// the simulated temperature at once, whatever the filter was carrying.
TEST_F(FaultsTest, ClearSettlesTheInputFilter) {
  On("set 256 10");
  On("temperature 80");
  nowMs += 1000;
  EXPECT_LT(Measurement().first, 30);
  On("clear");
  EXPECT_NEAR(Measurement().first, 80, 0.05);
  // And it goes on filtering from there.
  On("temperature 70");
  nowMs += 10000;
  EXPECT_NEAR(Measurement().first, 70 + 10 * std::exp(-1.0), 0.05);
}

TEST_F(FaultsTest, ClearSwitchesEveryFaultOff) {
  // All of these are on together, so a single clear has to undo the whole pile.
  for (const char* fault : {"silence on", "crc on", "cut 3", "extra 2", "delay 40", "late 5",
                            "exception 4 512", "broken on", "identity OTHER"}) {
    On(fault);
  }
  On("set 773 2");
  On("clear");
  const sim::Outcome outcome = Send(request);
  EXPECT_EQ(Hex(Bytes(outcome.reply.bytes, outcome.reply.bytes + outcome.reply.size)),
            Hex(healthy));
  EXPECT_EQ(outcome.delayMs, 0u);
  EXPECT_EQ(Hex(Reply(ReadInput(zv3::kIdentityRegister, 2))), Hex(ReadReply(1, 4, {0x565A, 0x33})));
  EXPECT_NE(MeasurementBits().first, zv3::kNoValueBits);
  // Register contents stay as they were set.
  EXPECT_EQ(Holding(zv3::kWiringRegister, 1)[0], 2);
}

TEST_F(FaultsTest, BadCommandsAreErrorsAndChangeNothing) {
  // Many entries lie just past a limit: coefficient 10 after 9, 65536 after the largest 16-bit
  // value, and a name of nine characters where four registers hold eight.
  const char* bad[] = {
      "",
      "bogus",
      "delay",
      "delay -1",
      "delay 1x",
      "cut 300",
      "silence",
      "silence maybe",
      "crc 1",
      "exception 0 5",
      "exception 2",
      "exception 2 70000",
      "late -3",
      "nan 10",
      "nan",
      "set 256",
      "set 5 1",
      "set 1040 1",
      "set 1028 1",
      "set 256 65536",
      "temperature",
      "temperature warm",
      "temperature nan",
      "identity NINECHARS",
      "clear now",
      // No line to pull here.
      "unplug 5",
      "hangup",
  };
  for (const char* line : bad) {
    EXPECT_EQ(Command(line).rfind("error ", 0), 0u) << line;
  }
  EXPECT_EQ(Hex(Reply(request)), Hex(healthy));
  EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{settings.filterSeconds});
}

// One number syntax in the commands as on the command line: a leading zero
// is decimal, 0x is hexadecimal, and nothing else is a number.
TEST_F(FaultsTest, NumbersAreDecimalOrHexadecimalAfter0x) {
  // 0x100 is 256, the filter register, and 010 is read as ten; as octal it would have been 8.
  On("set 0x100 010");
  EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{10});
  On("delay 010");
  EXPECT_EQ(Send(request).delayMs, 10u);
  On("delay 0x10");
  EXPECT_EQ(Send(request).delayMs, 16u);
  On("delay 0");
  // 8 as octal; 10 as it reads, past the last coefficient.
  EXPECT_EQ(Command("nan 010"), "error nan takes a coefficient number 0-9");
  for (const char* line : {"delay +5", "delay 5.0", "delay 0x", "set 256 1e1"}) {
    EXPECT_EQ(Command(line).rfind("error ", 0), 0u) << line;
  }
}

// Every command of the table is in the help, and so is what it takes.
TEST(ControlCommandTableTest, EveryCommandIsInTheHelpAndRuns) {
  // The leading newline lets the first help entry match the same "newline, two spaces, synopsis"
  // pattern as the later ones.
  const std::string help = "\n" + sim::ControlCommandHelp();
  for (const sim::ControlCommand& command : sim::ControlCommands()) {
    EXPECT_NE(help.find("\n  " + command.synopsis), std::string::npos) << command.name;
    // Compares addresses, so the lookup has to return the table's own entry, not a copy.
    EXPECT_EQ(sim::FindControlCommand(command.name), &command);
    // A command has both a mark and a log name, or neither.
    EXPECT_EQ(command.mark != nullptr, command.logName != nullptr) << command.name;
  }
  // Only whole names match: "unplugged" merely begins with a command's name.
  EXPECT_EQ(sim::FindControlCommand("unplugged"), nullptr);
}

}  // namespace
