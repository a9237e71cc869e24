// The real zv3sim program with several units on its line: their own state,
// the unit prefix, the request log naming the unit, the bus's merge rule
// under --pace, and the adapter's echo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "link/serial_port.h"
#include "runtime/time_units.h"
#include "sim/device_settings.h"
#include "sim/register_words.h"
#include "sim/tests/sim_process.h"
#include "sim/tests/sim_requests.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/stopwatch.h"
#include "transmitter/registers.h"

namespace {

constexpr uint8_t kUnits = 8;
constexpr uint32_t kFirstSerial = 23050017;
// Far past any reply at 1200 bit/s: what has not come by then will not.
constexpr uint32_t kReplyWaitMs = 2000;
constexpr uint32_t kNoReplyWaitMs = 1000;
// A serial number read: address, function, byte count, two words, CRC.
constexpr size_t kSerialReplySize = 9;

Bytes SerialRequest(uint8_t address) { return ReadInput(zv3::kSerialNumberRegister, 2, address); }
Bytes SerialReply(uint8_t address, uint32_t serial) {
  return ReadReply(address, modbus::kReadInputRegisters,
                   {uint16_t(serial & 0xFFFF), uint16_t(serial >> 16)});
}

// A master of its own timing, straight on the port.
class BusLineTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--units", std::to_string(kUnits)});
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->ready());
    ASSERT_TRUE(port.Open(sim->link().c_str()));
    Wait(kReplyWaitMs);
  }
  void Wait(uint32_t ms) {
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadTotalTimeoutConstant = ms;
    port.SetTimeouts(timeouts);
  }
  void Send(const Bytes& frame) {
    ASSERT_EQ(port.Write(frame.data(), uint32_t(frame.size())), frame.size());
  }
  // Up to `size` bytes, as many as come in the wait.
  Bytes Receive(size_t size) {
    Bytes bytes(size);
    bytes.resize(port.Read(bytes.data(), uint32_t(size)));
    return bytes;
  }
  // A log field of each line of one direction, in order.
  std::vector<std::string> Logged(const char* direction, const char* key) {
    std::vector<std::string> values;
    for (const std::string& line : sim->LogLines()) {
      if (LogField(line, "dir") == direction) values.push_back(LogField(line, key));
    }
    return values;
  }

  std::unique_ptr<SimProcess> sim;
  SerialPort port;
};

// Every unit hears every frame, so the master leaves t3.5 of silence
// after each reply before it speaks again: then each unit answers, in turn,
// every time.
TEST_F(BusLineTest, EightPacedUnitsAnswerAMasterThatWaitsT35AfterEachReply) {
  constexpr uint32_t kRate = 9600;
  Start({"--pace", "--baud", std::to_string(kRate), "--serial", std::to_string(kFirstSerial)});
  const unsigned silenceMs = unsigned(modbus::SilentIntervalUs(kRate) / kUsPerMs) + 1;
  constexpr int kRounds = 3;
  std::vector<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    for (uint8_t address = 1; address <= kUnits; ++address) {
      Send(SerialRequest(address));
      EXPECT_EQ(Hex(Receive(kSerialReplySize)),
                Hex(SerialReply(address, kFirstSerial + address - 1)))
          << "round " << round << ", unit " << int(address);
      PauseMs(silenceMs);
      expected.push_back(std::to_string(address));
    }
  }
  EXPECT_EQ(Logged("tx", "unit"), expected);
  EXPECT_TRUE(Logged("drop", "reason").empty());
}

// A request sent as soon as the reply's last byte is in runs into the
// reply on the line: no unit answers it. At 1200 bit/s t3.5 is 32 ms, far
// longer than the master takes to turn round.
TEST_F(BusLineTest, ARequestSentAtOnceAfterAReplyIsMergedAndNotAnswered) {
  Start({"--pace", "--baud", "1200", "--serial", std::to_string(kFirstSerial)});
  for (uint8_t address : {3, 4}) {
    Send(SerialRequest(address));
    ASSERT_EQ(Hex(Receive(kSerialReplySize)),
              Hex(SerialReply(address, kFirstSerial + address - 1)));
    Send(SerialRequest(uint8_t(address + 1)));
    Wait(kNoReplyWaitMs);
    EXPECT_TRUE(Receive(kSerialReplySize).empty()) << "unit " << int(address + 1);
    Wait(kReplyWaitMs);
  }
  // After a silence, the unit that missed its request answers.
  Send(SerialRequest(5));
  EXPECT_EQ(Hex(Receive(kSerialReplySize)), Hex(SerialReply(5, kFirstSerial + 4)));
  EXPECT_EQ(Logged("drop", "reason"), (std::vector<std::string>{"merged", "merged"}));
  EXPECT_EQ(Logged("drop", "unit"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Logged("tx", "unit"), (std::vector<std::string>{"3", "4", "5"}));
}

// Unpaced, a pseudo-terminal's speed: nothing is merged.
TEST_F(BusLineTest, UnpacedRequestsAtOnceAfterTheReplyAreAnswered) {
  Start({});
  for (uint8_t address = 1; address <= kUnits; ++address) {
    Send(SerialRequest(address));
    EXPECT_EQ(Hex(Receive(kSerialReplySize)),
              Hex(SerialReply(address, sim::kDefaultSerialNumber + address - 1)));
  }
  EXPECT_TRUE(Logged("drop", "reason").empty());
}

TEST_F(BusLineTest, UnitsKeepTheirOwnStateAndTheFaultsAimedAtThem) {
  Start({"--fault", "unit 8 identity ZV4"});
  port.Close();
  SerialLine serialLine;
  ModbusMaster master{serialLine};
  ASSERT_TRUE(master.Open(sim->link().c_str()));
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  const auto identity = [&](uint8_t address) {
    uint16_t words[zv3::kIdentityCount] = {};
    if (!master.ReadInputRegisters(address, zv3::kIdentityRegister, 2, words)) return std::string();
    return std::string{char(words[0] & 0xFF), char(words[0] >> 8), char(words[1] & 0xFF)};
  };
  EXPECT_EQ(identity(7), "ZV3");
  EXPECT_EQ(identity(8), "ZV4");

  ASSERT_EQ(sim->Command("unit 3 silence on"), "ok");
  ASSERT_EQ(sim->Command("unit 4 serial 99"), "ok");
  ASSERT_EQ(sim->Command("unit 5 identity ABC"), "ok");
  EXPECT_EQ(sim->Command("unit 9 silence on"), "error no unit answers at address 9");
  EXPECT_EQ(sim->Command("unit 2 hangup"), "error hangup is the line's and takes no unit");
  uint16_t words[2] = {};
  EXPECT_FALSE(master.ReadInputRegisters(3, zv3::kSerialNumberRegister, 2, words));
  ASSERT_TRUE(master.ReadInputRegisters(2, zv3::kSerialNumberRegister, 2, words));
  EXPECT_EQ(sim::JoinWords(words), sim::kDefaultSerialNumber + 1);
  ASSERT_TRUE(master.ReadInputRegisters(4, zv3::kSerialNumberRegister, 2, words));
  EXPECT_EQ(sim::JoinWords(words), 99u);
  EXPECT_EQ(identity(5), "ABC");
  EXPECT_EQ(identity(6), "ZV3");

  // Unaimed, a command is every unit's.
  ASSERT_EQ(sim->Command("silence on"), "ok");
  EXPECT_EQ(identity(1), "");
  EXPECT_EQ(identity(8), "");
  EXPECT_EQ(Logged("drop", "reason"),
            (std::vector<std::string>{"silenced", "silenced", "silenced"}));
  EXPECT_EQ(Logged("drop", "unit"), (std::vector<std::string>{"3", "1", "8"}));
  EXPECT_EQ(Logged("tx", "unit"), (std::vector<std::string>{"7", "8", "2", "4", "5", "6"}));
}

// As from a two-wire adapter that hears itself: the request's own bytes
// come back first, then the reply; paced, as they cross the line.
TEST_F(BusLineTest, WithTheEchoOnTheRequestComesBackBeforeTheReply) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--pace", "--baud", "9600"}}) {
    SCOPED_TRACE(args.empty() ? "unpaced" : "paced");
    Start(args);
    ASSERT_EQ(sim->Command("echo on"), "ok");
    const Bytes request = SerialRequest(2);
    const Bytes reply = SerialReply(2, sim::kDefaultSerialNumber + 1);
    Send(request);
    Bytes both = request;
    both.insert(both.end(), reply.begin(), reply.end());
    EXPECT_EQ(Hex(Receive(both.size())), Hex(both));

    ASSERT_EQ(sim->Command("echo off"), "ok");
    PauseMs(10);  // t3.5 and more
    Send(request);
    EXPECT_EQ(Hex(Receive(reply.size())), Hex(reply));
    port.Close();
  }
}

TEST(SimBusStartTest, UnitsThatWouldPassTheLastAddressAreRefused) {
  SimProcess sim({"--address", "245", "--units", "4"});
  EXPECT_FALSE(sim.ready());
}

}  // namespace
