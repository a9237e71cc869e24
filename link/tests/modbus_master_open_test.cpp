// ModbusMaster's first request after Open, which listens for t3.5 of
// silence before it sends: a line whose past the master has not heard may
// still carry the last reply of the master before it, or of a program that
// was killed while it waited for one.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/dry_run_line.h"
#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "link/tests/master_fixture.h"

namespace {

using F = RequestFailure;

const Bytes kOwnReply = ReadReply(1, 4, {0x0202});
// A reply with a good CRC, as another request of another program had it.
const Bytes kStaleReply = ReadReply(1, 4, {0x0101});

// A fresh master on a line that brings `before` after Open.
void OpenOn(ModbusMaster& master, uint32_t baud, const std::deque<Batch>& before) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  ASSERT_TRUE(master.Open("\\\\.\\COM3"));
  ASSERT_TRUE(master.Configure(baud, EVENPARITY));
  line.calls.clear();
  line.pending = before;
  line.onWrite = [](const Bytes&) { return std::vector<Bytes>{kOwnReply}; };
}

// Each byte of `frame` from `fromUs` on, `gapUs` apart.
std::deque<Batch> Dribbled(const Bytes& frame, int64_t fromUs, int64_t gapUs) {
  std::deque<Batch> batches;
  for (size_t i = 0; i < frame.size(); ++i)
    batches.push_back({{frame[i]}, fromUs + int64_t(i) * gapUs});
  return batches;
}

// A byte every `gapUs` from 0 to `untilUs`.
std::deque<Batch> Traffic(int64_t untilUs, int64_t gapUs) {
  std::deque<Batch> batches;
  for (int64_t atUs = 0; atUs <= untilUs; atUs += gapUs)
    batches.push_back({{0x55}, atUs});
  return batches;
}

struct OpenCase {
  const char* name;
  uint32_t baud;
  std::deque<Batch> before;  // what the line brings after Open
  F::Kind failure;           // kNone: the request goes, and its own reply is taken
  uint32_t lineErrors = 0;   // the driver's, on the first read
  bool gone = false;         // the device is gone
};

std::vector<OpenCase> OpenCases() {
  const int64_t character1200Us = modbus::WireUs(1200, 1);
  return {
      {"AQuietLineAt19200", 19200, {}, F::kNone},
      {"AQuietLineAt1200", 1200, {}, F::kNone},
      {"AQuietLineAbove19200", 115200, {}, F::kNone},
      // Bytes a character apart are one frame: the request waits for its end.
      {"AReplyStillArrivingIsDroppedAndWaitedOut", 1200, Dribbled(kStaleReply, 0, character1200Us),
       F::kNone},
      {"AReplyThatBeginsDuringTheWaitIsWaitedOut", 1200,
       Dribbled(kStaleReply, 20 * kUs, character1200Us), F::kNone},
      {"TrafficThatPausesWithinTheBound", 1200, Traffic(900 * kUs, 10 * kUs), F::kNone},
      {"TrafficBeyondTheBound", 1200, Traffic(3000 * kUs, 10 * kUs), F::kLineBusy},
      {"TrafficBeyondTheBoundAbove19200", 115200, Traffic(3000 * kUs, kUs / 10), F::kLineBusy},
      // A break or garbled bytes that the driver reported and dropped.
      {"ALineErrorIsTraffic", 19200, {}, F::kNone, CE_FRAME},
      {"AGoneDeviceEndsTheWait", 19200, {}, F::kPortGone, 0, true},
  };
}

class OpenWaitTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenWaitTest, TheFirstRequestGoesOnlyAfterT35OfSilence) {
  const OpenCase& c = GetParam();
  TestLine testLine;
  ModbusMaster master{testLine};
  OpenOn(master, c.baud, c.before);
  FakeLine& line = FakeLine::Get();
  line.lineErrors = c.lineErrors;
  line.hungUp = c.gone;
  uint16_t word = kUntouched;
  EXPECT_EQ(master.ReadInputRegisters(1, 4, 1, &word), c.failure == F::kNone);
  EXPECT_EQ(master.LastFailure().kind, c.failure);

  const int64_t silenceUs = modbus::SilentIntervalUs(c.baud);
  // The silence counts from the end of the last read that heard something,
  // which may be up to a read's t3.5 (whole ms) after the byte.
  const int64_t slackUs = silenceUs + 2 * kUs;
  int64_t lastHeardUs = c.before.empty() ? 0 : c.before.back().atUs;
  // Line errors without bytes are heard when the read that reports them ends.
  if (c.lineErrors != 0) {
    const auto read = std::find_if(line.calls.begin(), line.calls.end(), [](const LineCall& call) {
      return call.kind == LineCall::kRead;
    });
    ASSERT_NE(read, line.calls.end());
    lastHeardUs = read->doneUs;
  }
  if (c.failure == F::kNone) {
    ASSERT_EQ(line.Writes().size(), 1u);
    const int64_t writeUs = line.WriteTimes()[0];
    EXPECT_GE(writeUs, lastHeardUs + silenceUs);
    EXPECT_LE(writeUs, lastHeardUs + silenceUs + slackUs);
    EXPECT_EQ(word, 0x0202);  // its own reply, never what came before it
    return;
  }
  EXPECT_TRUE(line.Writes().empty());
  EXPECT_EQ(word, kUntouched);
  if (c.failure == F::kLineBusy) {
    EXPECT_GE(line.nowUs, modbus::kQuietLineBoundUs);
    EXPECT_LE(line.nowUs, modbus::kQuietLineBoundUs + slackUs);
  }
}

INSTANTIATE_TEST_SUITE_P(OpenWait, OpenWaitTest, ::testing::ValuesIn(OpenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The calls of the last request up to its write: a read among them is the
// master listening for a quiet line.
bool ListenedBeforeWriting(const std::vector<LineCall>& calls) {
  for (const LineCall& call : calls) {
    if (call.kind == LineCall::kWrite) return false;
    if (call.kind == LineCall::kRead) return true;
  }
  return false;
}

TEST(OpenWaitOnceTest, OnceAnOpenAndAgainAfterTheNext) {
  TestLine testLine;
  ModbusMaster master{testLine};
  OpenOn(master, 19200, {});
  FakeLine& line = FakeLine::Get();
  uint16_t word;
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_TRUE(ListenedBeforeWriting(line.calls));
  line.calls.clear();
  line.nowUs += kLongPauseUs;
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_FALSE(ListenedBeforeWriting(line.calls));

  master.Close();
  ASSERT_TRUE(master.Open("\\\\.\\COM3"));
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  line.calls.clear();
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_TRUE(ListenedBeforeWriting(line.calls));
}

// The master has heard the line since the wait: a slower rate only
// lengthens the t3.5 after the line's last byte.
TEST(OpenWaitOnceTest, AnotherRateOnTheOpenPortWaitsItsOwnT35FromTheLastByte) {
  TestLine testLine;
  ModbusMaster master{testLine};
  OpenOn(master, 19200, {});
  FakeLine& line = FakeLine::Get();
  uint16_t word;
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  const int64_t lastByteUs = line.nowUs;
  ASSERT_TRUE(master.Configure(1200, EVENPARITY));
  line.calls.clear();
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_FALSE(ListenedBeforeWriting(line.calls));
  const int64_t quietUs = lastByteUs + modbus::SilentIntervalUs(1200);
  EXPECT_EQ(line.Sleeps(), std::vector<int64_t>{quietUs});
  EXPECT_EQ(line.WriteTimes(), std::vector<int64_t>{quietUs});
}

TEST(OpenWaitOnceTest, AfterABusyLineTheNextRequestListensAgain) {
  TestLine testLine;
  ModbusMaster master{testLine};
  OpenOn(master, 19200, Traffic(1500 * kUs, kUs / 2));
  FakeLine& line = FakeLine::Get();
  uint16_t word;
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_EQ(master.LastFailure().kind, F::kLineBusy);
  line.calls.clear();
  line.nowUs += kLongPauseUs;  // the other master has stopped
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_TRUE(ListenedBeforeWriting(line.calls));
}

// The test line as one that keeps no silence of its own, as a Modbus TCP
// line does: its gateway keeps the serial line's.
class SilenceFreeLine final : public Line {
 public:
  bool Open(const LineAddress& address) override { return inner.Open(address); }
  void Close() override { inner.Close(); }
  bool IsOpen() const override { return inner.IsOpen(); }
  bool Configure(const LineSettings& settings) override { return inner.Configure(settings); }
  uint32_t Send(const uint8_t* frame, uint16_t size, int64_t wireEndUs) override {
    return inner.Send(frame, size, wireEndUs);
  }
  uint32_t Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) override {
    return inner.Receive(into, count, deadlineUs);
  }
  uint32_t ReceiveArrived(uint8_t* into, uint32_t count) override {
    return inner.ReceiveArrived(into, count);
  }
  void Drain(Drop what) override { inner.Drain(what); }
  uint32_t Pending() override { return inner.Pending(); }
  const PortError& LastError() const override { return inner.LastError(); }
  uint32_t LineErrors() const override { return inner.LineErrors(); }
  bool KeepsLineSettings() const override { return false; }
  int64_t NowUs() const override { return inner.NowUs(); }
  void SleepUntilUs(int64_t untilUs) override { inner.SleepUntilUs(untilUs); }
  bool KeepsSilence() const override { return false; }

 private:
  TestLine inner;
};

// Neither the listen after Open nor t3.5 before each request: the first
// request, and one right after a reply, send at once.
TEST(OpenWaitOnceTest, ALineThatKeepsNoSilenceGetsNoWait) {
  SilenceFreeLine silenceFree;
  ModbusMaster master{silenceFree};
  OpenOn(master, 1200, {});
  FakeLine& line = FakeLine::Get();
  uint16_t word;
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_FALSE(ListenedBeforeWriting(line.calls));
  line.calls.clear();
  ASSERT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_FALSE(ListenedBeforeWriting(line.calls));
  EXPECT_TRUE(line.Sleeps().empty());
}

TEST(OpenWaitOnceTest, ADryRunListensToNothing) {
  TestLine openedLine;
  ModbusMaster opened{openedLine};
  OpenOn(opened, 1200, Traffic(3000 * kUs, 10 * kUs));
  TestLine unopenedLine;
  ModbusMaster unopened{unopenedLine};
  for (ModbusMaster* master : {&opened, &unopened}) {
    int sunk = 0;
    DryRunLine dryRun([&sunk](const uint8_t*, uint16_t) { ++sunk; });
    master->SetLine(dryRun);
    uint16_t word;
    EXPECT_TRUE(master->ReadInputRegisters(1, 4, 1, &word));
    EXPECT_EQ(sunk, 1);
  }
  EXPECT_TRUE(FakeLine::Get().calls.empty());
  EXPECT_EQ(FakeLine::Get().nowUs, 0);
}

}  // namespace
