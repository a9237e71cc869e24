// The real stack behind the network: a transmitter of the program's own
// kind (Transmitter over MakePlatformLine) against real servers the test
// starts: ser2net in front of the simulator's pseudo-terminal, and the
// simulator as a Modbus TCP gateway.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/modbus_protocol.h"
#include "sim/tests/sim_process.h"
#include "tests/support/ser2net_process.h"
#include "transmitter/registers.h"
#include "transmitter/transmitter.h"

namespace {

constexpr uint32_t kRate = 19200;
constexpr uint8_t kEven = 2;
constexpr uint8_t kAddress = 1;
constexpr uint32_t kSerialNumber = 23050017;

// The simulator on its pseudo-terminal, ser2net in front of it.
class DeviceServerTest : public ::testing::Test {
 protected:
  void Serve(Ser2netAccepter accepter, const std::vector<std::string>& simArgs = {},
             const std::string& serial = "19200e81") {
    sim = std::make_unique<SimProcess>(simArgs);
    ASSERT_TRUE(sim->ready());
    server = std::make_unique<Ser2netProcess>(accepter, sim->link(), serial);
    ASSERT_TRUE(server->ready()) << server->Said();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<Ser2netProcess> server;
  Transmitter transmitter;
};

TEST_F(DeviceServerTest, ATransmitterBehindARawServerAnswersAsOnItsPort) {
  Serve(Ser2netAccepter::kRaw);
  ASSERT_TRUE(transmitter.Open(server->Address())) << transmitter.PortState().kind;
  EXPECT_FALSE(transmitter.KeepsLineSettings());
  ASSERT_TRUE(transmitter.Configure(kRate, kEven, kAddress));
  const char* identity = transmitter.ReadIdentity();
  ASSERT_NE(identity, nullptr) << transmitter.LastFailure().kind;
  EXPECT_STREQ(identity, "ZV3");
  uint32_t serialNumber = 0;
  ASSERT_TRUE(transmitter.ReadSerialNumber(serialNumber));
  EXPECT_EQ(serialNumber, kSerialNumber);
  // The sensor table: the longest reply, through the server's buffers.
  SensorTable table;
  EXPECT_TRUE(transmitter.ReadSensorTable(table)) << transmitter.LastFailure().kind;
}

struct RemoteSetting {
  uint32_t rate;
  uint8_t parity;
  bool answers;
};

// The transmitter at 9600 bit/s and odd parity, which it hears only at
// those on its pseudo-terminal; ser2net's port starts at 19200 and even.
constexpr uint32_t kTransmitterRate = 9600;
constexpr uint8_t kOdd = 1;
const RemoteSetting kRemoteSettings[] = {
    {kRate, kEven, false},
    {kRate, kOdd, false},
    {kTransmitterRate, kEven, false},
    {kTransmitterRate, kOdd, true},
};

TEST_F(DeviceServerTest, TheServersPortTakesTheRateAndParityTheLineIsSetTo) {
  Serve(Ser2netAccepter::kRfc2217, {"--baud", "9600", "--parity", "odd", "--line-check"});
  ASSERT_TRUE(transmitter.Open(server->Address())) << transmitter.PortState().kind;
  EXPECT_TRUE(transmitter.KeepsLineSettings());
  for (const RemoteSetting& each : kRemoteSettings) {
    SCOPED_TRACE(std::to_string(each.rate) + " parity " + std::to_string(each.parity));
    ASSERT_TRUE(transmitter.Configure(each.rate, each.parity, kAddress))
        << transmitter.PortState().kind;
    uint32_t serialNumber = 0;
    EXPECT_EQ(transmitter.ReadSerialNumber(serialNumber), each.answers)
        << transmitter.LastFailure().kind;
    if (!each.answers) {
      EXPECT_EQ(transmitter.LastFailure().kind, RequestFailure::kNoAnswer);
    }
  }
}

TEST_F(DeviceServerTest, BytesFFPassThroughTheServerBothWays) {
  Serve(Ser2netAccepter::kRfc2217);
  ASSERT_TRUE(transmitter.Open(server->Address())) << transmitter.PortState().kind;
  ASSERT_TRUE(transmitter.Configure(kRate, kEven, kAddress)) << transmitter.PortState().kind;
  // A broken sensor reads all ones.
  ASSERT_EQ(sim->Command("broken on"), "ok");
  uint16_t words[zv3::kMeasurementCount] = {};
  ASSERT_TRUE(
      transmitter.ReadInputRegisters(zv3::kMeasurementRegister, zv3::kMeasurementCount, words))
      << transmitter.LastFailure().kind;
  for (uint16_t word : words)
    EXPECT_EQ(word, 0xFFFF);
  // A filter of 255 s, with 0xFF in the request: the transmitter hears it
  // whole (a garbled one it would not answer) and refuses the value.
  const uint16_t filter = 0x00FF;
  EXPECT_FALSE(transmitter.WriteRegisters(zv3::kFilterRegister, 1, &filter));
  EXPECT_EQ(transmitter.LastFailure().kind, RequestFailure::kException);
}

// The simulator as a Modbus TCP gateway in front of its transmitter.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready());
    const int port = sim.ModbusTcpPort();
    ASSERT_GT(port, 0);
    const LineAddress address{LineKind::kModbusTcp, "", "127.0.0.1", uint16_t(port)};
    ASSERT_TRUE(transmitter.Open(address)) << transmitter.PortState().kind;
    ASSERT_TRUE(transmitter.Configure(kRate, kEven, kAddress));
  }

  // Its serial number, and whether it came right.
  bool ReadsSerialNumber() {
    uint32_t serialNumber = 0;
    return transmitter.ReadSerialNumber(serialNumber) && serialNumber == kSerialNumber;
  }

  SimProcess sim{{"--gateway-timeout", "300"}, SimSetup{"", "", false, "127.0.0.1:0"}};
  Transmitter transmitter;
};

TEST_F(GatewayTest, ATransmitterBehindAGatewayAnswersAsOnItsPort) {
  EXPECT_FALSE(transmitter.KeepsLineSettings());
  const char* identity = transmitter.ReadIdentity();
  ASSERT_NE(identity, nullptr) << transmitter.LastFailure().kind;
  EXPECT_STREQ(identity, "ZV3");
  EXPECT_TRUE(ReadsSerialNumber()) << transmitter.LastFailure().kind;
  SensorTable table;
  EXPECT_TRUE(transmitter.ReadSensorTable(table)) << transmitter.LastFailure().kind;
}

struct GatewayFaultCase {
  const char* fault;
  // What becomes of the request that meets it: none, or its failure.
  RequestFailure::Kind failure;
  uint8_t exception;
};

// Each fault meets one request; the request after it, with the fault off,
// is answered as if nothing had been.
const GatewayFaultCase kGatewayFaults[] = {
    {"stale", RequestFailure::kNone, 0},
    {"split", RequestFailure::kNone, 0},
    {"close", RequestFailure::kPortGone, 0},
    {"timeout", RequestFailure::kException, modbus::kGatewayTargetFailed},
    {"nopath", RequestFailure::kException, modbus::kGatewayPathUnavailable},
};

TEST_F(GatewayTest, AGatewaysFaultsCostAtMostTheRequestThatMeetsThem) {
  for (const GatewayFaultCase& each : kGatewayFaults) {
    SCOPED_TRACE(each.fault);
    // A reply before, for a stale one to repeat.
    ASSERT_TRUE(ReadsSerialNumber()) << transmitter.LastFailure().kind;
    ASSERT_EQ(sim.Command(std::string("gateway-fault ") + each.fault), "ok");
    const char* identity = transmitter.ReadIdentity();
    if (each.failure == RequestFailure::kNone) {
      ASSERT_NE(identity, nullptr) << transmitter.LastFailure().kind;
      EXPECT_STREQ(identity, "ZV3");
    } else {
      EXPECT_EQ(identity, nullptr);
      EXPECT_EQ(transmitter.LastFailure().kind, each.failure);
      EXPECT_EQ(transmitter.LastFailure().exceptionCode, each.exception);
    }
    ASSERT_EQ(sim.Command("gateway-fault off"), "ok");
    EXPECT_TRUE(ReadsSerialNumber()) << transmitter.LastFailure().kind;
  }
}

}  // namespace
