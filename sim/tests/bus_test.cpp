// Several transmitters on one line, and control commands aimed at one of
// them or given to all.
#include <gtest/gtest.h>

#include "sim/bus.h"
#include "sim/control_commands.h"
#include "sim/register_words.h"
#include "sim/request_log.h"
#include "sim/tests/sim_requests.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"

namespace {

using sim::DropReason;

// Three units sit on one bus with a clock that moves only when a test adds to nowMs. Frames go in
// through Send and control lines through Command; both act on the same bus, so the Outcome of the
// next frame shows what a command did. The helpers read state back with register requests instead
// of looking into the units, which tests what a master on the line would see. gtest builds a new
// fixture for each test, so faults and written registers do not carry over.
constexpr uint8_t kFirst = 5;
constexpr uint32_t kFirstSerial = 23050017;
constexpr size_t kUnits = 3;

class BusTest : public ::testing::Test {
 protected:
  static sim::DeviceSettings FirstUnit() {
    sim::DeviceSettings settings;
    settings.comm.address = kFirst;
    settings.serialNumber = kFirstSerial;
    return settings;
  }

  sim::Outcome Send(const Bytes& frame, bool merged = false) {
    return bus.Handle(frame.data(), frame.size(), nowMs, merged);
  }
  std::string Command(const std::string& line) { return sim::RunControlCommand(line, bus, nowMs); }
  // The serial number spans two registers, joined into 32 bits. The count is checked with EXPECT
  // because gtest's ASSERT macros return without a value and cannot be used in a function that
  // returns one.
  uint32_t Serial(uint8_t address) {
    const sim::Outcome out = Send(ReadInput(zv3::kSerialNumberRegister, 2, address));
    EXPECT_EQ(out.readCount, 2) << "serial number at " << int(address);
    return sim::JoinWords(out.readWords);
  }
  // Reads only the first identity register, which packs two characters with the first in the low
  // byte: 0x565A gives 0x5A 'Z', then 0x56 'V'.
  std::string Identity(uint8_t address) {
    const sim::Outcome out = Send(ReadInput(zv3::kIdentityRegister, 1, address));
    return std::string{char(out.readWords[0] & 0xFF), char(out.readWords[0] >> 8)};
  }
  // UINT16_MAX stands for a read that did not return its one word, so a dropped request cannot
  // pass for a filter time the tests expect.
  uint16_t Filter(uint8_t address) {
    const sim::Outcome out = Send(ReadHolding(zv3::kFilterRegister, 1, address));
    return out.readCount == 1 ? out.readWords[0] : UINT16_MAX;
  }
  // The drop reason of a read at each address, "none" where answered.
  std::vector<std::string> Reasons(uint8_t from, uint8_t to) {
    std::vector<std::string> reasons;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never pass an upper
    // bound of 255.
    for (int address = from; address <= to; ++address) {
      const sim::Outcome out = Send(ReadInput(zv3::kFirmwareRegister, 1, uint8_t(address)));
      reasons.push_back(sim::DropReasonName(out.drop));
    }
    return reasons;
  }

  // Must stay above the bus: members are built in declaration order, and the bus is constructed
  // with the catalogue.
  SensorCatalogue catalogue;
  sim::Bus bus{FirstUnit(), kUnits, catalogue};
  int64_t nowMs = 1000;
};

TEST_F(BusTest, UnitsAtConsecutiveAddressesHaveTheirOwnSerialsAndRegisters) {
  EXPECT_EQ(Serial(kFirst), kFirstSerial);
  EXPECT_EQ(Serial(kFirst + 1), kFirstSerial + 1);
  EXPECT_EQ(Serial(kFirst + 2), kFirstSerial + 2);

  // The middle unit is written, so a write that leaked to the neighbour on either side would show.
  const sim::Outcome written = Send(WriteSingle(zv3::kFilterRegister, 9, kFirst + 1));
  EXPECT_EQ(written.drop, DropReason::kNone);
  EXPECT_EQ(written.unit, kFirst + 1);
  EXPECT_EQ(Filter(kFirst), sim::kDefaultFilterSeconds);
  EXPECT_EQ(Filter(kFirst + 1), 9);
  EXPECT_EQ(Filter(kFirst + 2), sim::kDefaultFilterSeconds);

  // No unit at the addresses around them, nor for a broadcast.
  EXPECT_EQ(Reasons(kFirst - 1, kFirst + 3),
            (std::vector<std::string>{"other-slave", "none", "none", "none", "other-slave"}));
  // Address 0 is the Modbus broadcast. It gets a drop reason of its own, names no unit (0) and is
  // not carried out: the filter keeps its default, not 4.
  const sim::Outcome broadcast = Send(WriteSingle(zv3::kFilterRegister, 4, 0));
  EXPECT_EQ(broadcast.drop, DropReason::kBroadcast);
  EXPECT_EQ(broadcast.unit, 0);
  EXPECT_EQ(Filter(kFirst), sim::kDefaultFilterSeconds);
}

TEST_F(BusTest, OnlyTheFirstUnitAnswersAtTheAlsoAddressToo) {
  sim::DeviceSettings settings = FirstUnit();
  settings.alsoAddress = 100;
  // A second bus, because the fixture's was already built from settings without the extra address.
  sim::Bus also(settings, kUnits, catalogue);
  ASSERT_NE(also.At(100), nullptr);
  // Compares pointers: both addresses must lead to the same unit object, not to two units with
  // equal settings.
  EXPECT_EQ(also.At(100), also.At(kFirst));
  EXPECT_EQ(also.At(kFirst + 1)->Address(), kFirst + 1);
  EXPECT_EQ(also.At(kFirst + 3), nullptr);
}

TEST_F(BusTest, AMergedFrameReachesNoUnit) {
  // The frame is intact and its address has a unit, so only the merged flag can be why it is
  // dropped.
  const Bytes write = WriteSingle(zv3::kFilterRegister, 9, kFirst);
  const sim::Outcome merged = Send(write, true);
  EXPECT_EQ(merged.drop, DropReason::kMerged);
  EXPECT_EQ(merged.unit, 0);
  EXPECT_EQ(merged.reply.size, 0u);
  EXPECT_EQ(Filter(kFirst), sim::kDefaultFilterSeconds);
  // The frame is still decoded for the log: slave 5 comes from its bytes, while the "unit" field
  // is left out because no unit was reached.
  EXPECT_EQ(sim::FormatDrop(2, write.data(), write.size(), merged),
            "{\"t\":2.000000,\"dir\":\"drop\",\"reason\":\"merged\",\"slave\":5,\"function\":6,"
            "\"first\":256,\"count\":1,\"hex\":\"" +
                Hex(write) + "\"}");
}

// The log names the unit a frame reached on its reply or its drop.
TEST_F(BusTest, TheLogNamesTheUnitThatAnsweredOrDropped) {
  const Bytes read = ReadHolding(zv3::kFilterRegister, 1, kFirst + 2);
  EXPECT_EQ(sim::FormatReply(1, Send(read)),
            "{\"t\":1.000000,\"dir\":\"tx\",\"unit\":7,\"slave\":7,\"function\":3,\"first\":256,"
            "\"count\":1,\"values\":[2],\"hex\":\"" +
                Hex(ReadReply(kFirst + 2, 3, {2})) + "\"}");
  // Unlike a merged frame, a silenced one did reach its unit, so the drop line below carries
  // "unit":7 as the reply line does.
  ASSERT_EQ(Command("unit 7 silence on"), "ok");
  EXPECT_EQ(sim::FormatDrop(1, read.data(), read.size(), Send(read)),
            "{\"t\":1.000000,\"dir\":\"drop\",\"reason\":\"silenced\",\"unit\":7,\"slave\":7,"
            "\"function\":3,\"first\":256,\"count\":1,\"hex\":\"" +
                Hex(read) + "\"}");
}

TEST_F(BusTest, ACommandAimedAtAUnitReachesItAloneAndUnaimedEveryUnit) {
  ASSERT_EQ(Command("unit 6 silence on"), "ok");
  EXPECT_EQ(Reasons(kFirst, kFirst + 2), (std::vector<std::string>{"none", "silenced", "none"}));
  ASSERT_EQ(Command("silence on"), "ok");
  EXPECT_EQ(Reasons(kFirst, kFirst + 2),
            (std::vector<std::string>{"silenced", "silenced", "silenced"}));
  // Clearing one unit undoes its share of a command that was given to all; the other two stay
  // silenced.
  ASSERT_EQ(Command("unit 5 clear"), "ok");
  EXPECT_EQ(Reasons(kFirst, kFirst + 2),
            (std::vector<std::string>{"none", "silenced", "silenced"}));
  // Needed before the identity checks: a silenced unit would leave Identity without the word it
  // decodes.
  ASSERT_EQ(Command("clear"), "ok");

  // The rest of the line is the command's, spaces and tabs and all.
  ASSERT_EQ(Command("unit  7\tidentity t 4"), "ok");
  // The name set is "t 4", with its inner space kept; the first register holds its first two
  // characters, 't' and ' '.
  EXPECT_EQ(Identity(kFirst + 2), "t ");
  EXPECT_EQ(Identity(kFirst), "ZV");
  ASSERT_EQ(Command("identity t"), "ok");
  // A one-character name is filled up with a zero byte. The zero is appended as a char because a
  // string built from the literal "t\0" would end before it.
  EXPECT_EQ(Identity(kFirst), std::string("t") + '\0');
}

TEST_F(BusTest, PrefixesThatNameNoUnitOrAimACommandOfTheLineAreRefused) {
  const struct {
    const char* line;
    const char* answer;
  } refused[] = {
      {"unit 9 silence on", "error no unit answers at address 9"},
      {"unit 6 unplug 100", "error unplug is the line's and takes no unit"},
      {"unit 6 echo on", "error echo is the line's and takes no unit"},
      {"unit", "error unit takes an address 1-247 and a command"},
      {"unit 6", "error unit takes an address 1-247 and a command"},
      {"unit 0 silence on", "error unit takes an address 1-247 and a command"},
      {"unit 248 silence on", "error unit takes an address 1-247 and a command"},
      {"unit six silence on", "error unit takes an address 1-247 and a command"},
      {"unit 6 unit 7 silence on", "error a command is aimed at one unit only"},
      {"unit 6 silence maybe", "error silence takes on or off"},
      // Without a line to act on.
      {"echo on", "error echo needs a line"},
  };
  for (const auto& [line, answer] : refused)
    EXPECT_EQ(Command(line), answer) << line;
  // An unknown one is told with the commands there are.
  const std::string unknown = Command("unit 6 bogus");
  // A search from the end limited to position 0 finds the text only at the very start, so this is
  // a starts-with test.
  EXPECT_EQ(unknown.rfind("error unknown command bogus (the commands: silence, delay, ", 0), 0u)
      << unknown;
  EXPECT_NE(unknown.find(", temperature, "), std::string::npos) << unknown;
  // None of the refused lines may have left a fault behind, not even the one with a valid prefix
  // and a bad argument.
  EXPECT_EQ(Reasons(kFirst, kFirst + 2), (std::vector<std::string>(kUnits, "none")));
}

// A unit replaced is another transmitter, as it comes up, at its place.
TEST_F(BusTest, SerialReplacesTheUnitAndKeepsItsFaults) {
  // Moves a register off its default first; otherwise the filter check after the replacement would
  // pass even if the old registers had survived.
  ASSERT_EQ(Send(WriteSingle(zv3::kFilterRegister, 9, kFirst + 1)).drop, DropReason::kNone);
  ASSERT_EQ(Command("unit 6 delay 30"), "ok");
  ASSERT_EQ(Command("unit 6 serial 0x10"), "ok");
  EXPECT_EQ(Serial(kFirst + 1), 16u);
  EXPECT_EQ(Filter(kFirst + 1), sim::kDefaultFilterSeconds);
  // The delay set before the replacement still applies: faults belong to the place on the line,
  // registers to the transmitter.
  EXPECT_EQ(Send(ReadInput(zv3::kFirmwareRegister, 1, kFirst + 1)).delayMs, 30u);
  EXPECT_EQ(Serial(kFirst), kFirstSerial);

  // Unaimed: numbered up, as at start.
  ASSERT_EQ(Command("serial 500"), "ok");
  EXPECT_EQ(Serial(kFirst), 500u);
  EXPECT_EQ(Serial(kFirst + 1), 501u);
  EXPECT_EQ(Serial(kFirst + 2), 502u);
  EXPECT_EQ(Command("serial"), "error serial takes a number up to 4294967295");
  // 4294967296 is 2^32, one more than a 32-bit serial number can hold.
  EXPECT_EQ(Command("unit 5 serial 4294967296"), "error serial takes a number up to 4294967295");
}

// A unit moved by its own restart is aimed at at its new address, and is
// still itself.
TEST_F(BusTest, AUnitIsAimedAtAtTheAddressItAnswersAt) {
  ASSERT_EQ(Send(WriteSingle(zv3::kAddressRegister, 40, kFirst + 2)).drop, DropReason::kNone);
  // The new address is written first and taken up by the restart. The restart command itself gets
  // no reply, hence a drop reason instead of an exception check.
  ASSERT_EQ(Send(WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand, kFirst + 2)).drop,
            DropReason::kRestart);
  // The clock has not moved since the restart, yet commands already find the unit at 40 and no
  // longer at 7.
  EXPECT_EQ(Command("unit 7 silence on"), "error no unit answers at address 7");
  EXPECT_EQ(Command("unit 40 serial 77"), "ok");
  // A read goes over the line, so the restart time has to pass before it; the serial command above
  // did not have to wait.
  nowMs += sim::kDefaultRestartMs;
  EXPECT_EQ(Serial(40), 77u);
}

}  // namespace
