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
