// ModbusMaster and the line it shares with other units: the silence before
// every request, and adapters that read back what they send.
#include <gtest/gtest.h>

#include <functional>

#include "link/dry_run_line.h"
#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "link/tests/master_fixture.h"

namespace {

constexpr int64_t kReplyDelayUs = 3 * kUs;

const Bytes kMeasurement = ReadReply(1, 4, {0x0000, 0x41C8, 0xFFFF, 0xFFFF});

// The first request and how its exchange ends; then a write follows.
struct SilenceCase {
  const char* name;
  uint32_t baud;
  uint32_t multiplier = 0, constant = 0;  // read time-outs; 0, 0: the rate's own
  std::vector<Bytes> answer;              // to the first request, from kReplyDelayUs on
  int64_t idleUs = 0;                     // the caller's own pause before the write
  int64_t lastByteUs = 0;                 // the line's last byte, by the stand-in's clock
  bool waits = true;                      // the master has to sleep before the write
};

std::vector<SilenceCase> SilenceCases() {
  const Bytes exception = Frame({0x01, 0x84, 0x02});
  const Bytes head(kMeasurement.begin(), kMeasurement.begin() + 5);
  const Bytes tail(kMeasurement.begin() + 5, kMeasurement.end());
  // 8 bytes at 1200 bit/s: the request's own wire time.
  const int64_t requestWireUs = modbus::WireUs(1200, 8);
  return {
      {"AReplyCountsFromItsLastByte", 19200, 0, 0, {kMeasurement}, 0, kReplyDelayUs},
      {"AReplyInPiecesCountsFromItsLastPiece",
       19200,
       0,
       0,
       {head, tail},
       0,
       kReplyDelayUs + 1 * kUs},
      {"AnExceptionCountsFromItsLastByte", 19200, 0, 0, {exception}, 0, kReplyDelayUs},
      {"AGarbledReplyCountsFromItsLastByte",
       19200,
       0,
       0,
       {Corrupt(kMeasurement)},
       0,
       kReplyDelayUs},
      // Time-outs shorter than t3.5 at 1200 bit/s (32 ms) show what the
      // wait counts from.
      {"ABrokenOffReplyCountsFromItsLastByte", 1200, 0, 5, {head}, 0, kReplyDelayUs},
      {"SilenceCountsFromTheRequestsWireEnd", 1200, 0, 1, {}, 0, requestWireUs},
      {"ACallerSlowerThanT35IsNotHeldUp",
       19200,
       0,
       0,
       {kMeasurement},
       5 * kUs,
       kReplyDelayUs,
       false},
  };
}

class SilenceTest : public ModbusMasterTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceTest, EveryRequestWaitsT35AfterTheLinesLastByte) {
  const SilenceCase& c = GetParam();
  LineTimeouts timeouts = ModbusMaster::TimeoutsFor(c.baud);
  if (c.constant != 0) {
    timeouts.readPerByteMs = c.multiplier;
    timeouts.readConstantMs = c.constant;
  }
  ASSERT_TRUE(master.Configure(c.baud, EVENPARITY, timeouts));
  line().replyDelayUs = kReplyDelayUs;
  Answer(c.answer);
  uint16_t words[4];
  master.ReadInputRegisters(1, 32, 4, words);
  ASSERT_LT(TookUs(), c.lastByteUs + modbus::SilentIntervalUs(c.baud)) << "no wait to see";

  line().nowUs += c.idleUs;
  const int64_t readyUs = line().nowUs;
  line().calls.clear();
  Answer({Frame({0x01, 0x06, 0x01, 0x00, 0x00, 0x05})});
  EXPECT_TRUE(master.WriteSingleRegister(1, 256, 5));

  const int64_t quietUs = startUs + c.lastByteUs + modbus::SilentIntervalUs(c.baud);
  ASSERT_EQ(line().WriteTimes().size(), 1u);
  if (c.waits) {
    EXPECT_EQ(line().WriteTimes()[0], quietUs);
    EXPECT_EQ(line().Sleeps(), std::vector<int64_t>{quietUs});
    // The wait comes first, so that what arrives during it is read and
    // purged too.
    std::vector<LineCall::Kind> kinds;
    for (const LineCall& call : line().calls) {
      if (call.kind != LineCall::kSetTimeouts) kinds.push_back(call.kind);
      if (call.kind == LineCall::kWrite) break;
    }
    EXPECT_EQ(kinds, (std::vector<LineCall::Kind>{LineCall::kSleep, LineCall::kReadArrived,
                                                  LineCall::kPurge, LineCall::kWrite}));
  } else {
    EXPECT_EQ(line().WriteTimes()[0], readyUs);
    EXPECT_EQ(line().Sleeps(), std::vector<int64_t>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Silence, SilenceTest, ::testing::ValuesIn(SilenceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModbusMasterTest, ADryRunNeitherWaitsNorTouchesThePort) {
  std::vector<Bytes> sunk;
  DryRunLine dryRun(
      [&sunk](const uint8_t* frame, uint16_t size) { sunk.emplace_back(frame, frame + size); });
  master.SetLine(dryRun);
  uint16_t words[4];
  EXPECT_TRUE(master.ReadInputRegisters(1, 32, 4, words));
  EXPECT_TRUE(master.WriteSingleRegister(1, 256, 5));
  EXPECT_TRUE(line().calls.empty());
  EXPECT_EQ(TookUs(), 0);
  ASSERT_EQ(sunk.size(), 2u);
  EXPECT_EQ(Hex(sunk[1]), "01 06 01 00 00 05 48 35");
}

// What comes back on the line for a request: its echo, a reply, both.
using LineAnswer = std::function<std::vector<Bytes>(const Bytes& request)>;

LineAnswer EchoAnd(std::vector<Bytes> replies) {
  return [replies](const Bytes& request) {
    std::vector<Bytes> batches = {request};
    batches.insert(batches.end(), replies.begin(), replies.end());
    return batches;
  };
}

LineAnswer Only(std::vector<Bytes> batches) {
  return [batches](const Bytes&) { return batches; };
}

struct EchoCase {
  const char* name;
  bool echo;
  MasterRequest request;
  LineAnswer answer;
  bool ok;
  RequestFailure::Kind failure;
  std::vector<uint32_t> reads;
};

std::vector<EchoCase> EchoCases() {
  const Bytes writeOne = Frame({0x01, 0x06, 0x01, 0x00, 0x00, 0x05});
  const Bytes writeTwenty = Frame({0x01, 0x10, 0x03, 0x10, 0x00, 0x14});
  const MasterRequest writeMany = [](ModbusMaster& m, uint16_t*) {
    return m.WriteMultipleRegisters(1, 784, 20, kTwenty);
  };
  const LineAnswer changedEcho = [](const Bytes& request) {
    Bytes echo = request;
    echo[3] ^= 0x40;
    return std::vector<Bytes>{echo, kMeasurement};
  };
  using F = RequestFailure;
  return {
      {"OnReadsTheEchoThenTheReply",
       true,
       ReadInput(1, 32, 4),
       EchoAnd({kMeasurement}),
       true,
       F::kNone,
       {8, 5, 8}},
      {"OnTakesAWriteOfOneWhoseReplyIsItsEcho",
       true,
       WriteSingle(1, 256, 5),
       EchoAnd({writeOne}),
       true,
       F::kNone,
       {8, 5, 3}},
      {"OnFailsAChangedEchoAndReadsNoReply",
       true,
       ReadInput(1, 32, 4),
       changedEcho,
       false,
       F::kEchoDiffers,
       {8}},
      {"OnFailsWhenNothingComesBack", true, ReadInput(1, 32, 4), Only({}), false, F::kNoEcho, {8}},
      // An adapter that does not echo: the reply is read as the echo.
      {"OnTakesAReplyForAChangedEcho",
       true,
       ReadInput(1, 32, 4),
       Only({kMeasurement}),
       false,
       F::kEchoDiffers,
       {8}},
      {"OffNamesTheEchoBeforeAReadsReply",
       false,
       ReadInput(1, 32, 4),
       EchoAnd({kMeasurement}),
       false,
       F::kUnexpectedEcho,
       {5, 8}},
      // 7 bytes expected, 8 sent: the last one is read on for.
      {"OffNamesTheEchoOfAOneRegisterRead",
       false,
       ReadInput(1, 4, 1),
       EchoAnd({ReadReply(1, 4, {7})}),
       false,
       F::kUnexpectedEcho,
       {5, 2, 1}},
      {"OffNamesTheEchoOfARequestNobodyAnswers",
       false,
       ReadInput(1, 32, 4),
       EchoAnd({}),
       false,
       F::kUnexpectedEcho,
       {5, 8}},
      {"OffNamesTheEchoOfAWriteOfSeveral",
       false,
       writeMany,
       EchoAnd({writeTwenty}),
       false,
       F::kUnexpectedEcho,
       {5, 3, 41}},
      // A reply to function 6 is its request's very bytes.
      {"OffTakesTheEchoOfAWriteOfOneForItsReply",
       false,
       WriteSingle(1, 256, 5),
       EchoAnd({}),
       true,
       F::kNone,
       {5, 3}},
      // A reply to function 16 repeats the request's first six bytes.
      {"OffTellsAGarbledReplyToAWriteOfSeveralFromAnEcho",
       false,
       writeMany,
       Only({Corrupt(writeTwenty)}),
       false,
       F::kCrcError,
       {5, 3}},
      {"OffTellsACutReplyToAWriteOfOneFromAnEcho",
       false,
       WriteSingle(1, 256, 5),
       Only({Bytes(writeOne.begin(), writeOne.begin() + 6)}),
       false,
       F::kShortReply,
       {5, 3}},
      {"OffTellsAGarbledReadReplyFromAnEcho",
       false,
       ReadInput(1, 32, 4),
       Only({Corrupt(kMeasurement)}),
       false,
       F::kCrcError,
       {5, 8}},
  };
}

class EchoTest : public ModbusMasterTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoTest, DoesWhatTheTableSays) {
  const EchoCase& c = GetParam();
  master.SetEcho(c.echo);
  line().onWrite = c.answer;
  uint16_t words[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_EQ(c.request(master, words), c.ok);
  EXPECT_EQ(master.LastFailure().kind, c.failure);
  EXPECT_EQ(line().ReadCounts(), c.reads);
  if (!c.ok) {
    EXPECT_EQ(words[0], kUntouched);
  }
  if (c.failure == RequestFailure::kEchoDiffers || c.failure == RequestFailure::kUnexpectedEcho) {
    // Out of step with the line: both queues go.
    EXPECT_EQ(line().Purges().back(), kPurgeBoth);
  }
}

INSTANTIATE_TEST_SUITE_P(Echo, EchoTest, ::testing::ValuesIn(EchoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModbusMasterTest, AnEchoIsWaitedForItsWireTimeAndSlackThenTheReplyItsOwnBudget) {
  master.SetEcho(true);
  const int64_t wireUs = modbus::WireUs(19200, 8);
  const int64_t slackUs = modbus::kEchoSlackMs * kUs;
  struct Case {
    int64_t echoUs;  // when the echo arrives
    RequestFailure::Kind failure;
  };
  const Case cases[] = {{wireUs + slackUs - kUs, RequestFailure::kNoAnswer},
                        {wireUs + slackUs + 2 * kUs, RequestFailure::kNoEcho}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.echoUs);
    line().nowUs = 10 * modbus::kFixedSilenceUs * 1000;  // long after the last exchange
    const int64_t startUs = line().nowUs;
    line().replyDelayUs = c.echoUs;
    line().onWrite = EchoAnd({});
    uint16_t words[4];
    EXPECT_FALSE(master.ReadInputRegisters(1, 32, 4, words));
    EXPECT_EQ(master.LastFailure().kind, c.failure);
    if (c.failure == RequestFailure::kNoAnswer) {
      // The header's budget counts from the echo's end.
      EXPECT_GE(line().nowUs - startUs, c.echoUs + (5 + 115) * kUs);
    }
  }
}

}  // namespace
