// ModbusMaster and what a port's driver does on a real PC: modem lines,
// settings it refuses, line errors, and time-outs that end on the system
// tick.
#include <gtest/gtest.h>

#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "link/tests/master_fixture.h"

namespace {

constexpr uint32_t kLineFlags = dcb_flags::kBinary | dcb_flags::Dtr(DTR_CONTROL_ENABLE);
// A CH340 driver refusing SetCommState.
constexpr int kGenFailure = 31;

TEST_F(ModbusMasterTest, DtrIsOnAndRtsAsAskedAcrossOpenAndConfigure) {
  const struct {
    RtsMode mode;
    uint32_t flags;
  } cases[] = {
      {RtsMode::kOn, kLineFlags | dcb_flags::Rts(RTS_CONTROL_ENABLE)},
      {RtsMode::kOff, kLineFlags | dcb_flags::Rts(RTS_CONTROL_DISABLE)},
      // The line raises it for each request itself.
      {RtsMode::kSend, kLineFlags | dcb_flags::Rts(RTS_CONTROL_DISABLE)},
      {RtsMode::kToggle, kLineFlags | dcb_flags::Rts(RTS_CONTROL_TOGGLE)},
  };
  for (const auto& c : cases) {
    master.SetRts(c.mode);
    master.Close();
    ASSERT_TRUE(master.Open("\\\\.\\COM3"));
    ASSERT_TRUE(master.Configure(19200, EVENPARITY));
    EXPECT_EQ(line().lineFlags, c.flags) << int(c.mode);
    EXPECT_EQ(line().lineFlags & dcb_flags::kAbortOnError, 0u);
  }
}

// With --rts send the line raises RTS, writes, waits until the request's
// last bit has left at the rate set, and drops RTS before the reply comes.
TEST_F(ModbusMasterTest, RtsOnSendIsRaisedAroundEachRequestUntilItsWireEnd) {
  master.SetRts(RtsMode::kSend);
  ASSERT_TRUE(master.Configure(9600, EVENPARITY));
  line().replyDelayUs = 0;
  Answer({ReadReply(1, 4, {0x0102})});
  line().calls.clear();
  uint16_t words[1] = {kUntouched};
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(words[0], 0x0102);
  std::vector<LineCall> around;
  for (const LineCall& call : line().calls) {
    if (call.kind == LineCall::kSetRts || call.kind == LineCall::kWrite) around.push_back(call);
  }
  ASSERT_EQ(around.size(), 3u);
  EXPECT_EQ(around[0].kind, LineCall::kSetRts);
  EXPECT_EQ(around[0].flags, 1u);
  EXPECT_EQ(around[1].kind, LineCall::kWrite);
  EXPECT_EQ(around[2].kind, LineCall::kSetRts);
  EXPECT_EQ(around[2].flags, 0u);
  const int64_t wireEndUs = around[1].atUs + modbus::WireUs(9600, 8);
  EXPECT_EQ(around[2].atUs, wireEndUs);
  // Not one read of the reply before RTS is down again.
  for (const LineCall& call : line().calls) {
    if (call.kind == LineCall::kRead) {
      EXPECT_GE(call.atUs, wireEndUs);
    }
  }

  // The other modes leave RTS to the driver.
  for (const RtsMode mode : {RtsMode::kOn, RtsMode::kOff, RtsMode::kToggle}) {
    master.SetRts(mode);
    ASSERT_TRUE(master.Configure(9600, EVENPARITY));
    line().calls.clear();
    ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
    for (const LineCall& call : line().calls) {
      EXPECT_NE(call.kind, LineCall::kSetRts) << int(mode);
    }
  }
}

TEST_F(ModbusMasterTest, RefusedSettingsSendNothingUntilAConfigureTakes) {
  line().refusedSettings = {PortError::kSettingsRefused, kGenFailure};
  Answer({ReadReply(1, 4, {1})});
  EXPECT_FALSE(master.Configure(9600, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kSettingsRefused);
  EXPECT_EQ(master.PortState().code, kGenFailure);
  // The time-outs are not set on a line whose settings did not take.
  ASSERT_EQ(line().calls.size(), 1u);
  EXPECT_EQ(line().calls[0].kind, LineCall::kSetLineState);

  uint16_t words[1] = {kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNotSetUp);
  EXPECT_TRUE(line().Writes().empty());

  line().refusedSettings = PortError();
  EXPECT_TRUE(master.Configure(9600, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kNone);
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(words[0], 1);
}

TEST(ModbusMasterClosedTest, ConfigureOnAClosedPortIsNoRefusal) {
  FakeLine::Get().Reset();
  TestLine testLine;
  ModbusMaster master{testLine};
  EXPECT_TRUE(master.Configure(19200, EVENPARITY));
  uint16_t words[1];
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kPortClosed);
}

TEST_F(ModbusMasterTest, ALineErrorFailsTheRequestAndThePortGoesOn) {
  // What came with the errors is thrown away: it is garbled.
  line().lineErrors = CE_FRAME | CE_RXPARITY;
  Answer({Bytes{0x01, 0x04}});
  uint16_t words[1] = {kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kLineError);
  EXPECT_EQ(master.LastFailure().lineErrors, uint32_t(CE_FRAME | CE_RXPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kNone);
  EXPECT_EQ(line().Purges().back(), uint32_t(PURGE_RXCLEAR));
  EXPECT_EQ(words[0], kUntouched);

  Answer({ReadReply(1, 4, {0x0202})});
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(words[0], 0x0202);
  EXPECT_EQ(master.LastFailure().lineErrors, 0u);
}

// Time-outs that end on a 15.6 ms tick, before the phase's deadline: the
// phase reads on for what is left, and ends at its deadline, not earlier.
TEST(ModbusMasterTickTest, APhaseEndsAtItsDeadlineWhenReadsEndEarly) {
  constexpr int64_t kTickUs = 15625;
  const int64_t requestUs = modbus::WireUs(19200, 8);
  const int64_t headerBudgetUs = (5 * 1 + 115) * kUs;  // at 19200 bit/s
  struct Case {
    int64_t replyDelayUs;  // after the request has left
    bool ok;
  };
  // Late in the phase, past the tick before the deadline; and none.
  const Case cases[] = {{headerBudgetUs - 2 * kUs, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replyDelayUs);
    FakeLine& line = FakeLine::Get();
    line.Reset();
    line.tickUs = kTickUs;
    TestLine testLine;
    ModbusMaster master{testLine};
    ASSERT_TRUE(master.Open("\\\\.\\COM1"));
    ASSERT_TRUE(master.Configure(19200, EVENPARITY));
    if (c.replyDelayUs >= 0) {
      line.replyDelayUs = requestUs + c.replyDelayUs;
      line.onWrite = [](const Bytes&) { return std::vector<Bytes>{ReadReply(1, 4, {7})}; };
    }
    uint16_t words[1] = {kUntouched};
    EXPECT_EQ(master.ReadInputRegisters(1, 4, 1, words), c.ok);
    EXPECT_GE(line.ReadCounts().size(), 2u);  // the first read ended early
    if (!c.ok) {
      EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNoAnswer);
      EXPECT_GE(line.nowUs, requestUs + headerBudgetUs);
    }
  }
}

}  // namespace
