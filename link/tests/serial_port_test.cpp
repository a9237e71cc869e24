// SerialPort on the platform's backend, over a real cable of two lines.
#include <gtest/gtest.h>

#include <thread>
#include "link/serial_port.h"
#include "tests/support/line_pair.h"

#include "tests/support/stopwatch.h"

namespace {

// Checks reads, writes, time-outs and purges by their visible effect: bytes written at one end of
// the cable are read at the other, and a stopwatch tells whether a read ended on its byte count or
// on its time-out. The first two tests need no cable. The fixture gives the others two open ports
// with equal settings and a short read time-out, which a test replaces where it needs another.
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
// A read time-out that no read which ends on its byte count comes near.
constexpr uint32_t kPatientReadMs = 60000;

// A read of n bytes may take multiplier × n + constant ms: with 1 and 115, 5 bytes have 120 ms.
COMMTIMEOUTS ReadTimeouts(uint32_t multiplier, uint32_t constant) {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadTotalTimeoutMultiplier = multiplier;
  timeouts.ReadTotalTimeoutConstant = constant;
  timeouts.WriteTotalTimeoutConstant = 100;
  return timeouts;
}

TEST(SerialPortTest, ClosedPortDoesNothingAndSaysSo) {
  SerialPort port;
  uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(port.Read(bytes, 4), 0u);
  EXPECT_EQ(port.Write(bytes, 4), 0u);
  EXPECT_FALSE(port.SetTimeouts(ReadTimeouts(1, 115)));
  port.SetLineState(1, 19200, 8, EVENPARITY, ONESTOPBIT);
  port.Purge(kPurgeAll);
  port.Close();
  port.Close();
  // The failed read left the caller's buffer as it was.
  EXPECT_EQ(bytes[0], 1);
}

TEST(SerialPortTest, OpenOfAMissingDeviceFailsAndReadsNothing) {
  SerialPort port;
  EXPECT_FALSE(port.Open("\\\\.\\COM199"));
  EXPECT_EQ(port.LastError().kind, PortError::kNotFound);
  uint8_t bytes[5];
  EXPECT_EQ(port.Read(bytes, 5), 0u);
  EXPECT_EQ(port.Queued(), 0u);
}

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cable.ok());
    for (int end = 0; end < 2; ++end) {
      ASSERT_TRUE(ports[end].Open(cable.path(end).c_str())) << cable.path(end);
      ports[end].SetLineState(1, 19200, 8, NOPARITY, ONESTOPBIT);
      ASSERT_TRUE(ports[end].SetTimeouts(ReadTimeouts(1, 115)));
      // Purged last, so that each test starts with empty queues.
      ports[end].Purge(kPurgeAll);
    }
  }

  void Send(int end, const char* text) {
    const uint32_t length = uint32_t(std::string(text).size());
    // A failed ASSERT here leaves only Send; the calling test runs on.
    ASSERT_EQ(ports[end].Write(text, length), length);
  }

  // Declared before the ports, so destroyed after them.
  LinePair cable;
  SerialPort ports[2];
};

TEST_F(SerialLineTest, ReadReturnsAsSoonAsCountBytesHaveArrived) {
  // 5 × 100 + 60000 ms: a read that ends within 30 s ended on its count.
  ASSERT_TRUE(ports[1].SetTimeouts(ReadTimeouts(100, kPatientReadMs)));
  std::thread sender([this] {
    PauseMs(50);
    Send(0, "hello");
  });
  Stopwatch clock;
  char bytes[5] = {};
  EXPECT_EQ(ports[1].Read(bytes, 5), 5u);
  // Joined before the checks, as destroying a joinable thread ends the program.
  sender.join();
  EXPECT_LT(clock.ElapsedMs(), kPatientReadMs / 2);
  EXPECT_EQ(std::string(bytes, 5), "hello");
}

TEST_F(SerialLineTest, ShortReadReturnsWhatCameAndTheNextReadGoesOnFromThere) {
  Send(0, "abc");
  Stopwatch clock;
  char bytes[5] = {};
  EXPECT_EQ(ports[1].Read(bytes, 5), 3u);
  const long long waited = clock.ElapsedMs();
  EXPECT_GE(waited, 90);  // 5 × 1 + 115 ms
  EXPECT_LT(waited, kConditionWaitMs);
  EXPECT_EQ(std::string(bytes, 3), "abc");

  Send(0, "de");
  EXPECT_EQ(ports[1].Read(bytes, 2), 2u);
  EXPECT_EQ(std::string(bytes, 2), "de");
}

TEST_F(SerialLineTest, ReadTimeOutGrowsWithTheCount) {
  ASSERT_TRUE(ports[1].SetTimeouts(ReadTimeouts(10, 100)));
  Stopwatch clock;
  char bytes[20];
  EXPECT_EQ(ports[1].Read(bytes, 20), 0u);
  const long long waited = clock.ElapsedMs();
  // The constant alone would end the read after 100 ms, so passing 250 shows that the count was
  // multiplied in.
  EXPECT_GE(waited, 250);  // 20 × 10 + 100 ms
  EXPECT_LT(waited, kConditionWaitMs);
}

TEST_F(SerialLineTest, PurgeDropsWhatIsQueued) {
  Send(0, "stale");
  // All five bytes must have arrived first: one that came after the purge would be read ahead of
  // "fresh".
  ASSERT_TRUE(PollUntil([this] { return ports[1].Queued() == 5; })) << ports[1].Queued();
  ports[1].Purge(PURGE_RXCLEAR);
  EXPECT_EQ(ports[1].Queued(), 0u);
  Send(0, "fresh");
  char bytes[5] = {};
  EXPECT_EQ(ports[1].Read(bytes, 5), 5u);
  EXPECT_EQ(std::string(bytes, 5), "fresh");
}

TEST_F(SerialLineTest, ReopenedPortCarriesBytesAgain) {
  ports[0].Close();
  ASSERT_TRUE(ports[0].Open(cable.path(0).c_str()));
  // The other end stays at 19200 without parity, so this relies on a cable that carries bytes
  // whatever the settings.
  ports[0].SetLineState(1, 9600, 8, ODDPARITY, ONESTOPBIT);
  ASSERT_TRUE(ports[0].SetTimeouts(ReadTimeouts(2, 131)));
  Send(1, "again");
  char bytes[5] = {};
  EXPECT_EQ(ports[0].Read(bytes, 5), 5u);
  EXPECT_EQ(std::string(bytes, 5), "again");
}

}  // namespace
