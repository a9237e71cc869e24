// ModbusMaster takes only a reply that answers its request: on a line of
// several units a late reply of one unit must not pass for another's, nor
// a reply to one request for the next one's.
#include <gtest/gtest.h>

#include <vector>

#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "link/tests/master_fixture.h"

namespace {

using F = RequestFailure;

inline MasterRequest WriteTwenty(uint8_t slave) {
  return
      [=](ModbusMaster& m, uint16_t*) { return m.WriteMultipleRegisters(slave, 784, 20, kTwenty); };
}

// A reply, whole and with a right CRC, that is not the request's.
struct StrayCase {
  const char* name;
  MasterRequest request;
  Bytes reply;
  uint8_t address;   // as the failure names it
  uint8_t function;  // the same
};

std::vector<StrayCase> StrayCases() {
  const std::vector<uint16_t> four = {0x0000, 0x41C8, 0xFFFF, 0xFFFF};
  return {
      {"ReadFromAnotherAddress", ReadInput(4, 32, 4), ReadReply(3, 4, four), 3, 4},
      {"ReadOfAnotherFunction", ReadInput(1, 32, 4), ReadReply(1, 3, four), 1, 3},
      {"HoldingReadOfAnotherFunction", ReadHolding(1, 772, 2), ReadReply(1, 4, {7, 8}), 1, 4},
      {"ByteCountFF", ReadInput(1, 32, 4),
       Frame({0x01, 0x04, 0xFF, 0x00, 0x00, 0x41, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF}), 1, 4},
      // The reply of a read of 3 registers, cut as 4 are read.
      {"ByteCountOfAnotherRead", ReadInput(1, 32, 4),
       Frame({0x01, 0x04, 0x06, 0x00, 0x00, 0x41, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF}), 1, 4},
      {"ExceptionOfAnotherFunction", ReadInput(1, 32, 4), Frame({0x01, 0x83, 0x02}), 1, 0x83},
      {"ExceptionFromAnotherAddress", ReadInput(1, 32, 4), Frame({0x02, 0x84, 0x02}), 2, 0x84},
      {"WriteSingleEchoOfAnotherRegister", WriteSingle(1, 256, 5),
       Frame({0x01, 0x06, 0x01, 0x01, 0x00, 0x05}), 1, 6},
      {"WriteSingleEchoOfAnotherValue", WriteSingle(1, 256, 5),
       Frame({0x01, 0x06, 0x01, 0x00, 0x00, 0x06}), 1, 6},
      {"WriteSingleEchoFromAnotherAddress", WriteSingle(1, 256, 5),
       Frame({0x02, 0x06, 0x01, 0x00, 0x00, 0x05}), 2, 6},
      {"WriteMultipleEchoOfAnotherFirstRegister", WriteTwenty(1),
       Frame({0x01, 0x10, 0x03, 0x11, 0x00, 0x14}), 1, 16},
      {"WriteMultipleEchoOfAnotherCount", WriteTwenty(1),
       Frame({0x01, 0x10, 0x03, 0x10, 0x00, 0x13}), 1, 16},
      {"WriteMultipleAnsweredAsASingleWrite", WriteTwenty(1),
       Frame({0x01, 0x06, 0x03, 0x10, 0x00, 0x14}), 1, 6},
      {"WriteSingleAnsweredAsAMultipleWrite", WriteSingle(1, 256, 5),
       Frame({0x01, 0x10, 0x01, 0x00, 0x00, 0x05}), 1, 16},
  };
}

class StrayTest : public ModbusMasterTest, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayTest, FailsTheRequestAndNamesTheReplysSender) {
  const StrayCase& c = GetParam();
  Answer({c.reply});
  std::vector<uint16_t> words(20, kUntouched);
  EXPECT_FALSE(c.request(master, words.data()));
  const RequestFailure& failure = master.LastFailure();
  EXPECT_EQ(failure.kind, F::kStray);
  EXPECT_EQ(failure.replyAddress, c.address);
  EXPECT_EQ(failure.replyFunction, c.function);
  EXPECT_EQ(failure.received, c.reply.size());
  EXPECT_EQ(words, std::vector<uint16_t>(20, kUntouched));
  // The line is in step (a whole frame came): nothing but the purge before
  // sending.
  EXPECT_EQ(line().Purges(), std::vector<uint32_t>{PURGE_RXCLEAR});
}

INSTANTIATE_TEST_SUITE_P(Stray, StrayTest, ::testing::ValuesIn(StrayCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The reply asked for may come right behind a stray, within a frame's
// silence of it: the next request waits until it is over rather than
// sending into it, or taking its tail for its own reply.
TEST_F(ModbusMasterTest, AfterAStrayTheNextRequestWaitsForTheLineToFallSilent) {
  const Bytes stray = ReadReply(3, 4, {1, 2, 3, 4});
  const Bytes asked = ReadReply(4, 4, {5, 6, 7, 8});
  // Each byte of the reply asked for half a millisecond after the one
  // before, from half a millisecond after the stray: one frame, which
  // ends long after t3.5 (2 ms at 19200 bit/s) has passed since the stray.
  std::vector<Bytes> batches = {stray};
  for (uint8_t byte : asked)
    batches.push_back({byte});
  line().batchGapUs = kUs / 2;
  Answer(batches);
  uint16_t words[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(4, 32, 4, words));
  EXPECT_EQ(master.LastFailure().kind, F::kStray);
  const int64_t askedEndUs = line().nowUs + int64_t(asked.size()) * kUs / 2;

  line().calls.clear();
  line().batchGapUs = kUs;
  Answer({ReadReply(4, 4, {9, 10, 11, 12})});
  EXPECT_TRUE(master.ReadInputRegisters(4, 32, 4, words));
  EXPECT_EQ(words[0], 9);
  EXPECT_EQ(words[3], 12);
  // The reply that came late was read and dropped before the request went.
  Bytes dropped;
  for (const LineCall& call : line().calls) {
    if (call.kind == LineCall::kWrite) {
      EXPECT_GE(call.atUs, askedEndUs + modbus::SilentIntervalUs(19200));
      break;
    }
    if (call.kind == LineCall::kRead)
      dropped.insert(dropped.end(), call.bytes.begin(), call.bytes.end());
  }
  EXPECT_EQ(dropped, asked);
}

// A stray is retried as any request lost on the line is; the request after
// it is the same request, and its right reply is taken.
TEST_F(ModbusMasterTest, TheRequestAfterAStrayTakesItsOwnReply) {
  int asked = 0;
  line().onWrite = [&asked](const Bytes&) {
    return std::vector<Bytes>{asked++ == 0 ? ReadReply(2, 4, {1}) : ReadReply(1, 4, {2})};
  };
  uint16_t word = kUntouched;
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_EQ(word, kUntouched);
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, &word));
  EXPECT_EQ(word, 2);
  EXPECT_EQ(master.LastFailure().kind, F::kNone);
}

}  // namespace
