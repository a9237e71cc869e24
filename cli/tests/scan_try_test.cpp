// The tries of a scan on a serial line whose adapter hands replies over
// late: the stand-in port delivers each reply when the test says.
#include "cli/scan_try.h"

#include <gtest/gtest.h>

#include <memory>

#include "link/tests/fake_serial_port.h"
#include "transmitter/registers.h"

namespace {

constexpr uint8_t kEvenAt19200Baud = 0;  // the first setting of a scan
constexpr uint32_t kWaitMs = 20;

// The identity "ZV3", two characters a register, the first in the low byte.
Bytes IdentityReply(uint8_t address) {
  return ReadReply(address, modbus::kReadInputRegisters, {uint16_t('Z' | 'V' << 8), '3', 0, 0});
}

class ScanTryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line().Reset();
    ASSERT_TRUE(transmitter.Open("\\\\.\\COM3"));
  }
  static FakeLine& line() { return FakeLine::Get(); }

  Transmitter transmitter{std::make_unique<TestLine>()};
  ScanTry scanTry{transmitter, kWaitMs};
  const LineSetting setting = ScanOrder()[kEvenAt19200Baud];
};

// Address 5's answer to its try reaches the driver after that try's
// time-out and before the try at 6 is sent: read before that request drops
// what is queued, it counts for 5, which answers again in time.
TEST_F(ScanTryTest, AnAnswerQueuedBetweenTwoTriesCountsForItsSender) {
  line().onWrite = [](const Bytes&) { return std::vector<Bytes>{}; };
  EXPECT_TRUE(scanTry.Try(setting, 5).empty());

  line().Arrive(IdentityReply(5));
  line().onWrite = [](const Bytes& request) {
    if (request[0] == 5) return std::vector<Bytes>{IdentityReply(5)};
    return std::vector<Bytes>{};
  };
  EXPECT_EQ(scanTry.Try(setting, 6), std::vector<uint8_t>{5});
  // 6 asked once, then 5 again.
  const std::vector<Bytes> writes = line().Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1][0], 6);
  EXPECT_EQ(writes[2][0], 5);
}

}  // namespace
