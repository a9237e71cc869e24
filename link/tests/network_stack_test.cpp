// The real stack behind the network: a transmitter of the program's own
// kind (Transmitter over MakePlatformLine) against real servers the test
// starts: ser2net in front of the simulator's pseudo-terminal, and the
// simulator as a Modbus TCP gateway.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
