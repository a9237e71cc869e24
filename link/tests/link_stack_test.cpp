// The master and the platform's serial port together, against a scripted
// slave on the far end of a real cable.
#include <gtest/gtest.h>

#include <vector>

#include "link/modbus_master.h"
#include "link/monotonic_clock.h"
#include "link/serial_line.h"
#include "tests/support/line_pair.h"
#include "tests/support/scripted_slave.h"

namespace {

constexpr uint8_t kSlave = 1;

class LinkStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cable.ok());
    ASSERT_TRUE(master.Open(cable.path(0).c_str()));
    master.Configure(19200, EVENPARITY);
  }

  std::unique_ptr<ScriptedSlave> Slave(int requests, SlaveScript script) {
    auto slave = std::make_unique<ScriptedSlave>(cable.path(1).c_str(), requests, script);
    EXPECT_TRUE(slave->opened());
    return slave;
  }

  LinePair cable;
  SerialLine serialLine;
  ModbusMaster master{serialLine};
};

TEST_F(LinkStackTest, SilentSlaveFailsWithinTheTimeOutBudget) {
  auto slave = Slave(1, [](const Bytes&) { return SlaveAnswer{}; });
  uint16_t words[4] = {};
  Stopwatch clock;
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, 32, 4, words));
  const long long waited = clock.ElapsedMs();
  // 5 × 1 + 115 = 120 ms at 19200 bit/s: it waited for the reply, and
  // gave up (how soon, the master's budget tests tell).
  EXPECT_GE(waited, 100);
  EXPECT_LT(waited, kConditionWaitMs);
  slave->Finish();
  ASSERT_EQ(slave->requests().size(), 1u);
  EXPECT_EQ(Hex(slave->requests()[0]), "01 04 00 20 00 04 F0 03");
}

TEST_F(LinkStackTest, ReadsAndWritesGoThroughWhole) {
  std::vector<uint16_t> table(20);
  for (uint16_t i = 0; i < 20; ++i)
    table[i] = uint16_t(0x4100 + i);
  auto slave = Slave(4, [](const Bytes& request) {
    switch (request[1]) {
      case 4: return SlaveAnswer{ReadReply(kSlave, 4, {0x0000, 0x41C8, 0xFFFF, 0xFFFF})};
      case 3: return SlaveAnswer{ReadReply(kSlave, 3, std::vector<uint16_t>(20, 0x3F80))};
      case 6: return SlaveAnswer{request};  // the echo
      default: return SlaveAnswer{WithCrc(Bytes(request.begin(), request.begin() + 6))};
    }
  });
  uint16_t words[20] = {};
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 4, words));
  EXPECT_EQ(words[1], 0x41C8);
  EXPECT_EQ(words[3], 0xFFFF);
  EXPECT_TRUE(master.ReadHoldingRegisters(kSlave, 784, 20, words));
  EXPECT_EQ(words[19], 0x3F80);
  EXPECT_TRUE(master.WriteSingleRegister(kSlave, 256, 7));
  EXPECT_TRUE(master.WriteMultipleRegisters(kSlave, 784, 20, table.data()));
  slave->Finish();
  const std::vector<Bytes> requests = slave->requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(Hex(requests[2]), "01 06 01 00 00 07 C9 F4");
  EXPECT_EQ(requests[3].size(), 49u);
  EXPECT_EQ(requests[3][6], 40);
  EXPECT_EQ(requests[3][7], 0x41);
  EXPECT_EQ(requests[3][8], 0x00);
  EXPECT_EQ(requests[3][46], 0x13);
}

TEST_F(LinkStackTest, LateReplyIsDroppedAndTheNextRequestGetsFreshData) {
  auto slave = Slave(2, [](const Bytes& request) {
    // The first reply comes long after the master's time-out.
    static int served = 0;
    (void)request;
    return served++ == 0 ? SlaveAnswer{ReadReply(kSlave, 4, {0x0101}), 400}
                         : SlaveAnswer{ReadReply(kSlave, 4, {0x0202})};
  });
  uint16_t word = 0;
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, 4, 1, &word));
  // The next poll comes after the late reply has landed in the queue.
  const uint32_t lateSize = uint32_t(ReadReply(kSlave, 4, {0x0101}).size());
  ASSERT_TRUE(PollUntil([&] { return master.Queued() == lateSize; })) << master.Queued();
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 4, 1, &word));
  EXPECT_EQ(word, 0x0202);
}

TEST_F(LinkStackTest, CorruptReplyFailsAndTheLineRecovers) {
  auto slave = Slave(3, [](const Bytes& request) {
    Bytes reply = ReadReply(kSlave, 4, {0x1234});
    if (request[3] == 5) reply[3] ^= 0xFF;                                   // bad CRC
    if (request[3] == 6) return SlaveAnswer{WithCrc({kSlave, 0x84, 0x02})};  // exception
    return SlaveAnswer{reply};
  });
  uint16_t word = 0;
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, 5, 1, &word));
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, 6, 1, &word));
  EXPECT_EQ(word, 0);
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 4, 1, &word));
  EXPECT_EQ(word, 0x1234);
}

// The slave takes each request whole and answers at once; on a bus the
// next request may only begin t3.5 after that answer has ended. Measured
// on the slave's side and on the one clock of the machine, the time from
// one request to the next holds the reply and the wait: at least t3.5,
// however fast or slow the machine (without the wait it is some 0.1 ms).
TEST_F(LinkStackTest, EachRequestComesT35AfterTheReplyBeforeIt) {
  constexpr int kRequests = 4;
  std::vector<int64_t> heardUs;  // on the slave's thread until Finish
  auto slave = Slave(kRequests, [&heardUs](const Bytes& request) {
    heardUs.push_back(MonotonicUs());
    if (request[1] == 6) return SlaveAnswer{request};
    return SlaveAnswer{ReadReply(kSlave, 4, {1, 2, 3, 4})};
  });
  uint16_t words[4];
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 4, words));
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 4, words));
  EXPECT_TRUE(master.WriteSingleRegister(kSlave, 256, 7));
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 4, words));
  slave->Finish();
  ASSERT_EQ(heardUs.size(), size_t(kRequests));
  for (int i = 1; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(heardUs[i] - heardUs[i - 1], modbus::SilentIntervalUs(19200));
  }
}

// An adapter that hears what it sends, played by a slave that answers
// each request with the request itself and then its reply.
TEST_F(LinkStackTest, AnEchoIsReadBackWithEchoOnAndToldWithout) {
  auto slave = Slave(2, [](const Bytes& request) {
    Bytes both = request;
    const Bytes reply = ReadReply(kSlave, 4, {0x0000, 0x41C8, 0xFFFF, 0xFFFF});
    both.insert(both.end(), reply.begin(), reply.end());
    return SlaveAnswer{both};
  });
  uint16_t words[4] = {};
  master.SetEcho(true);
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 4, words));
  EXPECT_EQ(words[1], 0x41C8);
  master.SetEcho(false);
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, 32, 4, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kUnexpectedEcho);
  slave->Finish();
}

}  // namespace
