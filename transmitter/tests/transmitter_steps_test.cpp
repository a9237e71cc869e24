// The shared request sequences: identity check, read-back and the guarded
// input changes, against the recording stand-in for the serial port.
#include "transmitter/transmitter_steps.h"

#include <gtest/gtest.h>

#include <memory>

#include "link/tests/fake_serial_port.h"
#include "transmitter/registers.h"
#include "transmitter/tests/register_bank.h"

namespace {

// Function and first register of each request sent, as "f:register".
std::vector<std::string> Requests() {
  std::vector<std::string> requests;
  for (const Bytes& frame : FakeLine::Get().Writes()) {
    // The register number stands high byte first in bytes 2 and 3: 03 10 gives 3 << 8 | 16 = 784,
    // so the table write appears as "16:784".
    requests.push_back(std::to_string(frame[1]) + ":" + std::to_string(frame[2] << 8 | frame[3]));
  }
  return requests;
}

using Strings = std::vector<std::string>;

class TransmitterStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeLine::Get().Reset();
    // The bank is consulted at each request, so a test may change its registers or refusals after
    // SetUp.
    FakeLine::Get().onWrite = [this](const Bytes& request) { return bank.Answer(request); };
    ASSERT_TRUE(transmitter.Open("COM3"));
    transmitter.Configure(19200, 2, 1);
    // Drops what opening and configuring recorded, leaving only the calls of the test itself.
    FakeLine::Get().calls.clear();
  }

  // Puts each coefficient in two holding registers, low word first, as the transmitter keeps them:
  // a[1] goes to 786 and 787.
  void HoldTable(const SensorTable& table) {
    for (int j = 0; j < kSensorTableSize; ++j) {
      const uint32_t bits = BitsOfSingle(table.a[j]);
      bank.holding[uint16_t(zv3::kSensorTableRegister + 2 * j)] = uint16_t(bits & 0xFFFF);
      bank.holding[uint16_t(zv3::kSensorTableRegister + 2 * j + 1)] = uint16_t(bits >> 16);
    }
  }

  Bank bank;
  Transmitter transmitter{std::make_unique<TestLine>()};
  SensorCatalogue catalogue;
};

TEST(IdentityTest, OnlyTheWholeTextZv3IsAZv3) {
  EXPECT_TRUE(IsZv3("ZV3"));
  for (const char* other : {"ZV3 ", "ZV", "zv3", "ZV31", ""})
    EXPECT_FALSE(IsZv3(other)) << other;
  // A failed ReadIdentity returns null, and its result is passed on to IsZv3 unchecked, so null
  // has to count as no match.
  EXPECT_FALSE(IsZv3(nullptr));
}

TEST_F(TransmitterStepsTest, ReadBackReadsEverythingInOrderAndWritesNothing) {
  // The high word comes second: 5 and 6 make the serial number 0x015F0011, 32 and 33 make
  // 0x41AC0000, which is 21.5.
  bank.input = {{4, 0x0105},  {5, 0x0011},  {6, 0x015F}, {32, 0},
                {33, 0x41AC}, {34, 0xFFFF}, {35, 0xFFFF}};
  bank.holding = {{256, 3}, {512, 7}, {513, 5}, {514, 1}, {772, 0x0105}, {773, 2}};
  HoldTable(catalogue.At(5).Table());  // "Ni 1000 (6180)", code 5 in the low byte

  const ReadBackValues values = ReadBack(transmitter, catalogue);
  EXPECT_EQ(Requests(), (Strings{"4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"}));
  EXPECT_EQ(values.firmwareVersion, 0x0105);
  EXPECT_EQ(values.serialNumber, 0x015F0011u);
  ASSERT_TRUE(values.comm.has_value());
  EXPECT_EQ(values.comm->address, 7);
  EXPECT_EQ(values.comm->baudIndex, 5);
  EXPECT_EQ(values.comm->parityIndex, 1);
  EXPECT_EQ(values.wiring, 2);
  EXPECT_TRUE(values.sensorTableRead);
  EXPECT_EQ(values.sensor, &catalogue.At(5));
  EXPECT_EQ(values.filter, 3);
  ASSERT_TRUE(values.measurement.has_value());
  EXPECT_EQ(values.measurement->temperature, 21.5f);
  // Compared as bits because all ones is a NaN, which would not equal even itself.
  EXPECT_EQ(BitsOfSingle(values.measurement->resistance), zv3::kNoValueBits);
}

TEST_F(TransmitterStepsTest, FailedReadsLeaveTheirValuesOutAndTheRestGoesOn) {
  // Registers 4 to 6 and 512 to 514 are absent too, so the bank answers those reads with exception
  // 2.
  bank.input = {{32, 0}, {33, 0x41AC}, {34, 0}, {35, 0x42C8}};
  bank.holding = {{256, 30}, {772, 6}, {773, 0}};  // no table registers: that read fails
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  EXPECT_EQ(Requests().size(), 7u);
  EXPECT_FALSE(values.firmwareVersion.has_value());
  EXPECT_FALSE(values.serialNumber.has_value());
  EXPECT_FALSE(values.comm.has_value());
  EXPECT_EQ(values.wiring, 0);
  EXPECT_FALSE(values.sensorTableRead);
  EXPECT_EQ(values.sensor, nullptr);
  EXPECT_EQ(values.filter, 30);
  EXPECT_EQ(values.measurement->resistance, 100.0f);
}

TEST_F(TransmitterStepsTest, TableOfNoCatalogueTypeIsReadButNamesNone) {
  bank.holding = {{772, 6}, {773, 1}};
  SensorTable table = catalogue.At(0).Table();
  // The code still fits Pt 100; one changed coefficient is enough to leave the sensor unnamed.
  table.a[2] = 1.0f;
  HoldTable(table);
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  EXPECT_TRUE(values.sensorTableRead);
  EXPECT_EQ(values.sensor, nullptr);
}

TEST_F(TransmitterStepsTest, WiringChangeUnlocksWritesAndRestarts) {
  EXPECT_EQ(ChangeWiring(transmitter, 2), RefusedStep::kNone);
  EXPECT_EQ(Requests(), (Strings{"16:1028", "6:773", "6:1040"}));
  const Bytes wiring = FakeLine::Get().Writes()[1];
  // Byte 5 is the low byte of the value in a single-register write.
  EXPECT_EQ(wiring[5], 2);
}

TEST_F(TransmitterStepsTest, WiringChangeStopsAtTheFirstRefusal) {
  bank.refused = {zv3::kUnlockRegister};
  EXPECT_EQ(ChangeWiring(transmitter, 1), RefusedStep::kUnlock);
  EXPECT_EQ(Requests(), Strings{"16:1028"});

  // Without this the unlock request of the first half would still be in the list compared below.
  FakeLine::Get().calls.clear();
  bank.refused = {zv3::kWiringRegister};
  EXPECT_EQ(ChangeWiring(transmitter, 1), RefusedStep::kWiring);
  EXPECT_EQ(Requests(), (Strings{"16:1028", "6:773"}));  // no restart
}

TEST_F(TransmitterStepsTest, UnansweredRestartIsNoRefusal) {
  FakeLine::Get().onWrite = [this](const Bytes& request) {
    // The wiring write has function 6 as well, so the register must be checked to silence the
    // restart alone.
    const bool restart = request[1] == 6 && (request[2] << 8 | request[3]) == zv3::kRestartRegister;
    return restart ? std::vector<Bytes>{} : bank.Answer(request);
  };
  EXPECT_EQ(ChangeWiring(transmitter, 0), RefusedStep::kNone);
}

TEST_F(TransmitterStepsTest, SensorChangeUnlocksThenRangeTableAndCodeWithoutRestart) {
  const SensorType& pt1000 = catalogue.At(3);
  EXPECT_EQ(ChangeSensor(transmitter, pt1000), RefusedStep::kNone);
  EXPECT_EQ(Requests(), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
  // In a function 16 request the data begins at byte 7, after address, function, first register,
  // register count and byte count. The two singles of the range therefore fill bytes 7 to 14.
  const std::vector<Bytes> sent = FakeLine::Get().Writes();
  // The range: 185.200806 (0x43393368) and 3904.81128 (0x45740CFB), low words first.
  EXPECT_EQ(Hex(Bytes(sent[1].begin() + 7, sent[1].begin() + 15)), "33 68 43 39 0C FB 45 74");
  // 7 bytes of header, 40 of data and 2 of CRC.
  EXPECT_EQ(sent[2].size(), 49u);
  EXPECT_EQ(sent[3][5], 6);  // the code
}

TEST_F(TransmitterStepsTest, SensorChangeGoesOnPastARefusedWriteButNotPastTheUnlock) {
  bank.refused = {zv3::kResistanceRangeRegister};
  // The refused range is what gets reported, though the table and code writes after it succeed.
  EXPECT_EQ(ChangeSensor(transmitter, catalogue.At(0)), RefusedStep::kRange);
  EXPECT_EQ(Requests().size(), 4u);

  FakeLine::Get().calls.clear();
  // The unlock is the exception: if it is refused, none of the three writes follows.
  bank.refused = {zv3::kUnlockRegister};
  EXPECT_EQ(ChangeSensor(transmitter, catalogue.At(0)), RefusedStep::kUnlock);
  EXPECT_EQ(Requests(), Strings{"16:1028"});
}

}  // namespace
