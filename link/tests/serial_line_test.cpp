// The serial line's own part, below the master: a receive's deadline as
// the read time-out of its call.
#include <gtest/gtest.h>

#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "runtime/time_units.h"

namespace {

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake().Reset();
    ASSERT_TRUE(line.Open(SerialLineAddress("\\\\.\\COM3")));
    LineSettings settings;
    settings.baudRate = 19200;
    settings.timeouts = ModbusMaster::TimeoutsFor(19200);
    ASSERT_TRUE(line.Configure(settings));
    fake().calls.clear();
  }
  static FakeLine& fake() { return FakeLine::Get(); }

  TestLine line;
  uint8_t buffer[8] = {};
};

TEST_F(SerialLineTest, ADeadlineSetsTheReadTimeOutOnlyWhereTheBudgetWouldOutlastIt) {
  // At 19200 bit/s 5 bytes have 5 * 1 + 115 ms.
  struct Case {
    int64_t leftUs;
    bool kept;            // the configured time-outs stay
    uint32_t constantMs;  // else the read's time-out
  };
  const Case cases[] = {
      {200 * kUsPerMs, true, 115},     {120 * kUsPerMs, true, 115},
      {119 * kUsPerMs + 1, true, 115},  // within the same millisecond
      {119 * kUsPerMs, false, 119},    {2 * kUsPerMs + 1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftUs);
    fake().calls.clear();
    line.Receive(buffer, 5, fake().nowUs + c.leftUs);
    EXPECT_EQ(fake().timeouts.ReadTotalTimeoutMultiplier, c.kept ? 1u : 0u);
    EXPECT_EQ(fake().timeouts.ReadTotalTimeoutConstant, c.constantMs);
  }
}

TEST_F(SerialLineTest, AReachedDeadlineStillEndsTheRead) {
  // A time-out of 0 would be none at all: the read would wait for ever.
  for (int64_t pastUs : {int64_t(0), int64_t(1), 5 * kUsPerMs}) {
    SCOPED_TRACE(pastUs);
    const int64_t beganUs = fake().nowUs;
    EXPECT_EQ(line.Receive(buffer, 5, beganUs - pastUs), 0u);
    EXPECT_EQ(fake().timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(fake().timeouts.ReadTotalTimeoutConstant, 1u);
    EXPECT_EQ(fake().nowUs, beganUs + kUsPerMs);
  }
}

TEST_F(SerialLineTest, NoDeadlineLeavesThePortsTimeOuts) {
  line.Receive(buffer, 5, Line::kNoDeadline);
  for (const LineCall& call : fake().calls)
    EXPECT_NE(call.kind, LineCall::kSetTimeouts);
  EXPECT_EQ(fake().ReadCounts(), std::vector<uint32_t>{5});
}

}  // namespace
