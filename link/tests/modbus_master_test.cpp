// ModbusMaster on the wire, against the recording stand-in for the port.
#include <gtest/gtest.h>

#include <functional>

#include "link/modbus_crc.h"
#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "link/tests/master_fixture.h"

namespace {

// Plays requests of a ModbusMaster against a fake line that records the calls made on it and keeps
// its own clock. A test scripts the slave first, through Answer or the line's onWrite, then makes
// a request and compares the result, LastFailure, the caller's buffer and the recorded calls.
// FakeLine::Get hands out one shared line, so tests outside the fixture call Reset before they
// build a master. WireCases is a table of single exchanges which WireTest runs row by row; the
// tests after it cover deadlines, series of requests and a port that is gone, closed or refused.
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// A phase waits in whole milliseconds: it may end up to one later.
void ExpectTookUs(int64_t tookUs, int64_t budgetUs) {
  // The wait must not end early: a slave that answers at the last moment of its budget is still in
  // time.
  EXPECT_GE(tookUs, budgetUs);
  // A budget of 120 ms may take from 120000 to 121999 us.
  EXPECT_LT(tookUs, budgetUs + 2 * kUs);
}

// The first value is the usual check value of this CRC over the digits 1 to 9; the other two tie
// it to the byte order on the wire.
TEST(ModbusCrcTest, MatchesPublishedValues) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(ModbusCrc(check, sizeof check), 0x4B37);
  const uint8_t request[] = {0x01, 0x04, 0x00, 0x20, 0x00, 0x04};
  EXPECT_EQ(ModbusCrc(request, sizeof request), 0x03F0);  // sent as F0 03
  const uint8_t whole[] = {0x01, 0x04, 0x00, 0x20, 0x00, 0x04, 0xF0, 0x03};
  // Over a frame with its own CRC behind it, low byte first, the CRC comes to 0, so a receiver can
  // check a whole frame without splitting off the last two bytes. With F0 and 03 swapped it would
  // not be 0.
  EXPECT_EQ(ModbusCrc(whole, sizeof whole), 0);
}

// The columns hang together: firstFiveMs is 5 * multiplier + constant, at 9600 bit/s 5 * 2 + 131 =
// 141 ms. requestWireUs is 88 bits over the rate, there 9166.7 us, rounded up to 9167. One
// character takes 1.15 ms at that rate, hence its write multiplier of 2.
TEST(ModbusMasterConfigureTest, SetsLineThenTimeoutsForEveryRate) {
  struct Rate {
    uint32_t baud, multiplier, constant, firstFiveMs, writeMultiplier;
    int64_t requestWireUs;  // 8 bytes of 11 bits, rounded up
  };
  // A write may take one character time a byte, rounded up, plus 100 ms.
  const Rate rates[] = {{1200, 10, 350, 400, 10, 73334}, {2400, 5, 225, 250, 5, 36667},
                        {4800, 3, 162, 177, 3, 18334},   {9600, 2, 131, 141, 2, 9167},
                        {19200, 1, 115, 120, 1, 4584},   {38400, 1, 107, 112, 1, 2292},
                        {57600, 1, 105, 110, 1, 1528},   {115200, 1, 102, 107, 1, 764}};
  for (const Rate& rate : rates) {
    SCOPED_TRACE(rate.baud);
    FakeLine& line = FakeLine::Get();
    line.Reset();
    TestLine testLine;
    ModbusMaster master{testLine};
    ASSERT_TRUE(master.Open("\\\\.\\COM1"));
    EXPECT_TRUE(master.Configure(rate.baud, MARKPARITY));

    // The first call is the one Open made. The count is asserted because the next lines index into
    // the list.
    ASSERT_EQ(line.calls.size(), 3u);
    EXPECT_EQ(line.calls[1].kind, LineCall::kSetLineState);
    EXPECT_EQ(line.calls[2].kind, LineCall::kSetTimeouts);
    // fBinary, DTR and RTS on: no parity check, no flow control
    EXPECT_EQ(line.lineFlags, dcb_flags::kBinary | dcb_flags::Dtr(DTR_CONTROL_ENABLE) |
                                  dcb_flags::Rts(RTS_CONTROL_ENABLE));
    EXPECT_EQ(line.baudRate, rate.baud);
    // A start bit, 8 data bits, the parity bit and one stop bit make the 11 bits a character that
    // the wire times are reckoned with.
    EXPECT_EQ(line.byteSize, 8);
    EXPECT_EQ(line.parity, MARKPARITY);
    EXPECT_EQ(line.stopBits, ONESTOPBIT);
    // On Windows 0 turns off the limit on the gap between two bytes, so a read is bounded by its
    // total time-out alone.
    EXPECT_EQ(line.timeouts.ReadIntervalTimeout, 0u);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutMultiplier, rate.multiplier);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutConstant, rate.constant);
    EXPECT_EQ(line.timeouts.WriteTotalTimeoutMultiplier, rate.writeMultiplier);
    EXPECT_EQ(line.timeouts.WriteTotalTimeoutConstant, 100u);

    // A silent slave: the reply's first five bytes are waited for as long
    // as the line's time-outs give them, from when the request has left.
    line.onWrite = nullptr;
    uint16_t words[4];
    EXPECT_FALSE(master.ReadInputRegisters(1, 32, 4, words));
    EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNoAnswer);
    ASSERT_EQ(line.WriteTimes().size(), 1u);
    // The wait counts from the end of the request on the wire, not from the write: at 1200 bit/s
    // 73334 us of sending and 400 ms make 473334 us.
    ExpectTookUs(line.nowUs - line.WriteTimes()[0], rate.requestWireUs + rate.firstFiveMs * kUs);
  }
}

// The refusal comes before any call to the line, so the port keeps the settings it had. The calls
// are cleared after Open so that only those of Configure would show.
TEST(ModbusMasterConfigureTest, RefusesRateZeroWithoutTouchingThePort) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  TestLine testLine;
  ModbusMaster master{testLine};
  ASSERT_TRUE(master.Open("\\\\.\\COM1"));
  line.calls.clear();
  EXPECT_FALSE(master.Configure(0, NOPARITY));
  EXPECT_TRUE(line.calls.empty());
}

TEST(ModbusMasterConfigureTest, OtherTimeOutsReplaceTheRatesOwnUntilTheNextPlainConfigure) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  line.onWrite = nullptr;  // a silent slave: every read waits out its time-out
  TestLine testLine;
  ModbusMaster master{testLine};
  ASSERT_TRUE(master.Open("\\\\.\\COM1"));
  // Only the constant differs from the rate's own time-outs, 9 ms in place of 107 ms, so a wait by
  // the wrong set shows clearly.
  LineTimeouts probe = ModbusMaster::TimeoutsFor(38400);
  probe.readConstantMs = 9;
  line.calls.clear();
  EXPECT_TRUE(master.Configure(38400, ODDPARITY, probe));
  ASSERT_EQ(line.calls.size(), 2u);
  EXPECT_EQ(line.calls[0].kind, LineCall::kSetLineState);
  EXPECT_EQ(line.calls[1].kind, LineCall::kSetTimeouts);
  EXPECT_EQ(line.baudRate, 38400u);
  EXPECT_EQ(line.parity, ODDPARITY);
  uint16_t word;
  EXPECT_FALSE(master.ReadInputRegisters(1, 0, 1, &word));
  ASSERT_EQ(line.WriteTimes().size(), 1u);
  // 5 bytes at 1 ms plus 9 ms are 14 ms, and the request takes 2292 us: 16292 us in all. With the
  // rate's own constant it would be 114292 us.
  ExpectTookUs(line.nowUs - line.WriteTimes()[0], modbus::WireUs(38400, 8) + (5 * 1 + 9) * kUs);

  EXPECT_TRUE(master.Configure(38400, ODDPARITY));
  EXPECT_EQ(line.timeouts.ReadTotalTimeoutConstant, 107u);
  line.calls.clear();
  // Time-outs given along with it do not make rate 0 acceptable.
  EXPECT_FALSE(master.Configure(0, NOPARITY, probe));
  EXPECT_TRUE(line.calls.empty());
}

// One request and what the slave does about it, with everything the master
// should have done on the line.
struct WireCase {
  const char* name;
  // Called with the master and the buffer for the words read; the write requests ignore the
  // buffer.
  MasterRequest request;
  // One element for each batch of bytes that arrives together. An empty list is a slave that stays
  // silent.
  std::vector<Bytes> answer;
  bool ok;
  const char* sent;
  // The bytes asked for in each read, not those that came. The first is 5, the length of a whole
  // exception reply (address, function, code, CRC), so a refusal is complete after one read and
  // nothing more is waited for.
  std::vector<uint32_t> reads;
  std::vector<uint32_t> purges;  // all of them, the one before sending included
  std::vector<uint16_t> words;   // read results; kUntouched when a read fails
  // Left out by the cases that succeed, which are thereby checked to report no failure.
  RequestFailure::Kind failure = RequestFailure::kNone;
  uint8_t exceptionCode = 0;
};

// A read's reply has 5 + 2 * count bytes, so behind the first five the master asks for 2 * count:
// 8 for four registers, 2 for one. A write's echo has 8 bytes and leaves 3. When only 3 of the
// first five have come, the second read asks for the missing 2. A wrong CRC is followed by a purge
// of both queues, as the line may be out of step; silence, a short reply, an exception and a stray
// leave just the purge before sending.
std::vector<WireCase> WireCases() {
  // A failed read must leave the caller's buffer as it was, even when part of the reply has come.
  const std::vector<uint16_t> untouched4(4, kUntouched);
  // 13 bytes: address, function, a byte count of 8, four words and the CRC. Several cases split,
  // cut or corrupt this one reply.
  const Bytes measurement = ReadReply(1, 4, {0x0000, 0x41C8, 0xFFFF, 0xFFFF});
  return {
      {"ReadInputRegistersExample",
       ReadInput(1, 32, 4),
       {measurement},
       true,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR},
       {0x0000, 0x41C8, 0xFFFF, 0xFFFF}},
      {"OneRegisterIsReadAsFiveThenTwo",
       ReadInput(1, 4, 1),
       {ReadReply(1, 4, {0x0102})},
       true,
       "01 04 00 04 00 01 70 0B",
       {5, 2},
       {PURGE_RXCLEAR},
       {0x0102}},
      {"ReplyInPiecesIsCollected",
       ReadInput(1, 32, 4),
       {Bytes(measurement.begin(), measurement.begin() + 2),
        Bytes(measurement.begin() + 2, measurement.end())},
       true,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR},
       {0x0000, 0x41C8, 0xFFFF, 0xFFFF}},
      {"ExceptionEndsAfterFiveBytesWithoutPurge",
       ReadHolding(1, 784, 20),
       {Frame({0x01, 0x83, 0x02})},
       false,
       "01 03 03 10 00 14 44 44",
       {5},
       {PURGE_RXCLEAR},
       std::vector<uint16_t>(20, kUntouched),
       RequestFailure::kException,
       0x02},
      {"BadCrcPurgesBothQueues",
       ReadInput(1, 32, 4),
       {Corrupt(measurement)},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR, kPurgeBoth},
       untouched4,
       RequestFailure::kCrcError},
      {"BadCrcOnExceptionPurgesToo",
       ReadInput(1, 32, 4),
       {Corrupt(Frame({0x01, 0x84, 0x02}))},
       false,
       "01 04 00 20 00 04 F0 03",
       {5},
       {PURGE_RXCLEAR, kPurgeBoth},
       untouched4,
       RequestFailure::kCrcError},
      // Another unit's reply is no answer to this request
      // (modbus_master_stray_test.cpp has each check).
      {"OtherSlaveAddressIsAStray",
       ReadInput(1, 32, 4),
       {ReadReply(7, 4, {1, 2, 3, 4})},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR},
       untouched4,
       RequestFailure::kStray},
      // The header's first read waits the configured budget of its bytes,
      // from when it begins; the phase counts from the request's wire end,
      // and a second read waits out the rest.
      {"SilenceFails",
       ReadInput(1, 32, 4),
       {},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 5},
       {PURGE_RXCLEAR},
       untouched4,
       RequestFailure::kNoAnswer},
      // A read that finds nothing arriving stores nothing (the stand-in
      // once handed memcpy a null source here).
      {"EmptyBatchIsSilence",
       ReadInput(1, 32, 4),
       {Bytes{}},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 5},
       {PURGE_RXCLEAR},
       untouched4,
       RequestFailure::kNoAnswer},
      {"FewerThanFiveBytesFail",
       ReadInput(1, 32, 4),
       {Bytes{0x01, 0x04, 0x08}},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 2},
       {PURGE_RXCLEAR},
       untouched4,
       RequestFailure::kShortReply},
      {"HeaderWithoutTheRestFails",
       ReadInput(1, 32, 4),
       {Bytes(measurement.begin(), measurement.begin() + 9)},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR},
       untouched4,
       RequestFailure::kShortReply},
      {"GarbageFailsItsCrc",
       ReadInput(1, 32, 4),
       {Bytes{0x55, 0x21, 0x00, 0x7F, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
       false,
       "01 04 00 20 00 04 F0 03",
       {5, 8},
       {PURGE_RXCLEAR, kPurgeBoth},
       untouched4,
       RequestFailure::kCrcError},
      {"WriteSingleRegisterTakesTheEcho",
       [](ModbusMaster& m, uint16_t*) { return m.WriteSingleRegister(1, 256, 5); },
       {Frame({0x01, 0x06, 0x01, 0x00, 0x00, 0x05})},
       true,
       "01 06 01 00 00 05 48 35",
       {5, 3},
       {PURGE_RXCLEAR},
       {}},
      {"WriteMultipleOfTwentySendsFortyNineBytes",
       [](ModbusMaster& m, uint16_t*) { return m.WriteMultipleRegisters(1, 784, 20, kTwenty); },
       {Frame({0x01, 0x10, 0x03, 0x10, 0x00, 0x14})},
       true,
       "01 10 03 10 00 14 28 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A "
       "00 0B 00 0C 00 0D 00 0E 00 0F 00 10 00 11 00 12 00 13 F7 0A",
       {5, 3},
       {PURGE_RXCLEAR},
       {}},
      {"WriteRefusedByExceptionFails",
       [](ModbusMaster& m, uint16_t*) { return m.WriteSingleRegister(1, 256, 31); },
       {Frame({0x01, 0x86, 0x03})},
       false,
       "01 06 01 00 00 1F C9 FE",
       {5},
       {PURGE_RXCLEAR},
       {},
       RequestFailure::kException,
       0x03},
  };
}

class WireTest : public ModbusMasterTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireTest, DoesWhatTheTableSays) {
  const WireCase& c = GetParam();
  Answer(c.answer);
  // A write's row has no words, so data() may be null here; the write requests do not use it.
  std::vector<uint16_t> words(c.words.size(), kUntouched);
  EXPECT_EQ(c.request(master, words.data()), c.ok);
  EXPECT_EQ(master.LastFailure().kind, c.failure);
  EXPECT_EQ(master.LastFailure().exceptionCode, c.exceptionCode);

  // One frame goes out even when the request fails: the master itself does not retry. Asserted, as
  // the next line takes the first write.
  ASSERT_EQ(line().Writes().size(), 1u);
  EXPECT_EQ(Hex(line().Writes()[0]), c.sent);
  EXPECT_EQ(line().ReadCounts(), c.reads);
  EXPECT_EQ(line().Purges(), c.purges);
  EXPECT_EQ(words, c.words);
  // What has arrived is read at once and purged before sending, and every
  // read stays in the frame.
  std::vector<LineCall::Kind> before;
  // Setting time-outs moves no bytes and is left out. What remains must be one look at the bytes
  // that have arrived and then the purge: the other way round, they would be gone before the
  // master could see whose they were.
  for (const LineCall& call : line().calls) {
    if (call.kind == LineCall::kWrite) break;
    if (call.kind != LineCall::kSetTimeouts) before.push_back(call.kind);
  }
  EXPECT_EQ(before, (std::vector<LineCall::Kind>{LineCall::kReadArrived, LineCall::kPurge}));
  // Offset and count together must stay inside the frame buffer, whatever the reply claims: a read
  // of 8 behind the first 5 bytes ends at 13.
  for (const LineCall& call : line().calls) {
    if (call.kind == LineCall::kRead) {
      EXPECT_LE(call.frameOffset + call.count, size_t(modbus::kFrameSize));
    }
  }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wire, WireTest, ::testing::ValuesIn(WireCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// No answer is scripted. The request takes 4584 us and the first five bytes get 5 * 1 + 115 = 120
// ms: 124584 us. The second read of the header shares this deadline and must not add another 120
// ms.
TEST_F(ModbusMasterTest, SilentSlaveCostsTheRequestsWireTimeAndOneReadTimeOutOfFiveBytes) {
  uint16_t words[4];
  EXPECT_FALSE(master.ReadInputRegisters(1, 32, 4, words));
  ExpectTookUs(TookUs(), modbus::WireUs(19200, 8) + (5 * 1 + 115) * kUs);
}

// Of the reply's 3 + 40 + 2 = 45 bytes 20 come, together with the write, so the wait for the rest
// begins right away. It is reckoned over all 40 bytes due behind the header, 40 * 1 + 115 = 155
// ms, although 15 of them are already there.
TEST_F(ModbusMasterTest, SlaveStoppingMidReplyCostsTheRestsTimeOutOnce) {
  const Bytes reply = ReadReply(1, 3, std::vector<uint16_t>(20, 7));
  Answer({Bytes(reply.begin(), reply.begin() + 20)});
  uint16_t words[20];
  EXPECT_FALSE(master.ReadHoldingRegisters(1, 784, 20, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kShortReply);
  // Counts the 5 bytes of the header too.
  EXPECT_EQ(master.LastFailure().received, 20);
  // The header came at once; the rest (40 bytes) was waited for, once.
  ExpectTookUs(TookUs(), (40 * 1 + 115) * kUs);
}

// A line that brings one byte at a time, each just within a read's
// time-out, must not keep a request going: each phase has one deadline.
TEST(ModbusMasterDeadlineTest, DribblingReplyEndsWithinThePhaseBudgets) {
  struct Case {
    uint32_t baud;
    uint16_t count;  // holding registers read
    int64_t gapUs;   // between reply bytes
  };
  // Each gap is shorter than the header's budget (100 ms against 120, 300 ms against 400), so a
  // time-out begun anew with each byte would not run out until the reply was complete.
  const Case cases[] = {{19200, 4, 100 * kUs}, {19200, 20, 100 * kUs}, {1200, 20, 300 * kUs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << " bit/s, " << c.count << " registers");
    FakeLine& line = FakeLine::Get();
    line.Reset();
    TestLine testLine;
    ModbusMaster master{testLine};
    ASSERT_TRUE(master.Open("\\\\.\\COM1"));
    ASSERT_TRUE(master.Configure(c.baud, EVENPARITY));
    const Bytes reply = ReadReply(1, 3, std::vector<uint16_t>(c.count, 7));
    line.batchGapUs = c.gapUs;
    // Each byte is a batch of its own, which puts batchGapUs between neighbouring bytes.
    line.onWrite = [&reply](const Bytes&) {
      std::vector<Bytes> bytes;
      for (uint8_t byte : reply)
        bytes.push_back({byte});
      return bytes;
    };
    std::vector<uint16_t> words(c.count, kUntouched);
    EXPECT_FALSE(master.ReadHoldingRegisters(1, 784, c.count, words.data()));
    // Some bytes did come, so this is a short reply and not silence.
    EXPECT_EQ(master.LastFailure().kind, RequestFailure::kShortReply);

    const LineTimeouts t = ModbusMaster::TimeoutsFor(c.baud);
    const int64_t headerUs = (5 * t.readPerByteMs + t.readConstantMs) * kUs;
    // Behind the header 2 bytes a register are left: for 20 registers at 1200 bit/s 40 * 10 + 350
    // = 750 ms.
    const int64_t restUs = ((2 * c.count) * t.readPerByteMs + t.readConstantMs) * kUs;
    ASSERT_EQ(line.WriteTimes().size(), 1u);
    // An upper bound only, as the request may already end in the header's phase. In the last case
    // it is 73334 us + 400 ms + 750 ms + 2 ms = 1225334 us, while the whole reply would take over
    // 13 s.
    EXPECT_LE(line.nowUs - line.WriteTimes()[0],
              modbus::WireUs(c.baud, 8) + headerUs + restUs + 2 * kUs);
    EXPECT_EQ(words, std::vector<uint16_t>(c.count, kUntouched));
  }
}

// On a USB adapter or a terminal, Write returns once the request is queued:
// the reply can only begin once the request has gone out on the wire.
TEST(ModbusMasterDeadlineTest, ReplyBudgetCountsFromWhenTheRequestHasLeft) {
  // At this rate the 49 bytes take 449 ms to send, longer than the 400 ms given to the reply: a
  // budget counted from the write would be spent before the request had left.
  constexpr uint32_t kBaud = 1200;
  const int64_t requestUs = modbus::WireUs(kBaud, 49);  // the sensor table, 449 ms
  const int64_t silenceUs = modbus::WireUs(kBaud, 4);   // 3.5 characters, and a bit
  // 5 * 10 + 350 ms, from the rate's time-outs.
  const int64_t headerBudgetUs = 400 * kUs;
  struct Case {
    // Counted from the write, so it includes the request's time on the wire: about 449 + 37 = 486
    // ms in the first case.
    int64_t replyDelayUs;
    bool ok;
  };
  // The master waits 400 ms for the reply's first 5 bytes from when the
  // request has left (here they all arrive at once).
  const Case cases[] = {{requestUs + silenceUs, true},
                        {requestUs + headerBudgetUs - kUs, true},
                        {requestUs + headerBudgetUs + 2 * kUs, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replyDelayUs);
    FakeLine& line = FakeLine::Get();
    line.Reset();
    TestLine testLine;
    ModbusMaster master{testLine};
    ASSERT_TRUE(master.Open("\\\\.\\COM1"));
    ASSERT_TRUE(master.Configure(kBaud, EVENPARITY));
    line.replyDelayUs = c.replyDelayUs;
    line.onWrite = [](const Bytes&) {
      return std::vector<Bytes>{Frame({0x01, 0x10, 0x03, 0x10, 0x00, 0x14})};
    };
    EXPECT_EQ(master.WriteMultipleRegisters(1, 784, 20, kTwenty), c.ok);
    EXPECT_EQ(master.LastFailure().kind, c.ok ? RequestFailure::kNone : RequestFailure::kNoAnswer);
  }
}

// The right reply is scripted, so only the hung-up line can make the request fail. The failure and
// the port's state both name the lost device, which a caller must be able to tell from a silent
// slave.
TEST_F(ModbusMasterTest, GoneDeviceFailsAtOnceAndSaysSo) {
  line().hungUp = true;
  Answer({ReadReply(1, 4, {1})});
  uint16_t words[1] = {kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kPortGone);
  EXPECT_EQ(master.PortState().kind, PortError::kGone);
  EXPECT_EQ(line().ReadCounts(), std::vector<uint32_t>{});  // not even waited for
  EXPECT_EQ(TookUs(), 0);
  EXPECT_EQ(words[0], kUntouched);
}

// Function and register come from the request, the exception code from the reply. A later success
// must set the kind back to kNone, or the old failure would be read as the new request's.
TEST_F(ModbusMasterTest, FailureNamesTheRequestAndASuccessClearsIt) {
  Answer({Frame({0x01, 0x84, 0x04})});
  uint16_t words[4];
  EXPECT_FALSE(master.ReadInputRegisters(1, 32, 4, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kException);
  EXPECT_EQ(master.LastFailure().function, modbus::kReadInputRegisters);
  EXPECT_EQ(master.LastFailure().reg, 32);
  EXPECT_EQ(master.LastFailure().exceptionCode, 4);
  Answer({Frame({0x01, 0x06, 0x01, 0x00, 0x00, 0x05})});
  EXPECT_TRUE(master.WriteSingleRegister(1, 256, 5));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNone);
}

// Both replies have the same address, function and byte count, so nothing in them tells one from
// the other. Only dropping what is queued before sending keeps 0x0101 from being returned for the
// second request.
TEST_F(ModbusMasterTest, LateReplyIsNotTakenForTheNextOne) {
  uint16_t words[1] = {kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  // The reply to the first request comes after its time-out, before the next.
  line().Arrive(ReadReply(1, 4, {0x0101}));
  Answer({ReadReply(1, 4, {0x0202})});
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(words[0], 0x0202);
}

// What came after the last request's time-out is read at once before the
// next request is sent, and dropped; a whole reply among it names its sender.
TEST_F(ModbusMasterTest, ALateReplyDroppedBeforeARequestNamesItsSender) {
  // One byte short of the 7 of a whole reply: the address is there, but it must not be named on
  // the strength of a partial frame.
  Bytes cut = ReadReply(7, 4, {0x0101});
  cut.resize(6);
  Bytes garbled = ReadReply(7, 4, {0x0101});
  garbled.back() ^= 0xFF;
  const struct {
    const char* name;
    Bytes queued;
    // What LateReplyAddress must give; 0 when the queued bytes hold no whole frame with a right
    // CRC.
    uint8_t sender;
  } cases[] = {
      {"a read's reply", ReadReply(7, 4, {0x0101}), 7},
      {"an exception", Frame({9, 0x84, 0x02}), 9},
      {"a write's reply", Frame({3, 0x06, 0x01, 0x00, 0x00, 0x05}), 3},
      {"a reply and noise behind it",
       [] {
         // Two words make a reply of 9 bytes. The tenth byte is noise and must not hide the
         // sender.
         Bytes b = ReadReply(12, 3, {1, 2});
         b.push_back(0x00);
         return b;
       }(),
       12},
      {"a reply cut short", cut, 0},
      {"a wrong CRC", garbled, 0},
      {"noise", Bytes{0x00}, 0},
      {"nothing", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.queued.empty()) line().Arrive(c.queued);
    Answer({ReadReply(1, 4, {0x0202})});
    uint16_t words[1] = {kUntouched};
    // Whatever was queued, dropping it is no failure of the new request.
    EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
    EXPECT_EQ(words[0], 0x0202);
    EXPECT_EQ(master.LateReplyAddress(), c.sender);
    // The next request finds nothing queued.
    EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
    // The address belongs to the latest request alone and does not linger from the one before.
    EXPECT_EQ(master.LateReplyAddress(), 0);
    // Moves the clock on, so the next case's bytes arrive well apart from this exchange.
    line().nowUs += kLongPauseUs;
  }
}

// The master asks for 5 and then 2 bytes, so the eighth stays queued and does not spoil the reply.
// Were it not dropped before the next request, 0xEE would be taken as the first byte of that
// reply.
TEST_F(ModbusMasterTest, BytesBeyondTheReplyStayQueuedUntilTheNextRequest) {
  Bytes reply = ReadReply(1, 4, {0x0101});
  reply.push_back(0xEE);
  Answer({reply});
  uint16_t words[1];
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(line().pending.size(), 1u);
  Answer({ReadReply(1, 4, {0x0202})});
  EXPECT_TRUE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_EQ(words[0], 0x0202);
}

// The count is checked before the line is touched, so not even the purge happens. 0xFFFF registers
// would be 131070 bytes, a length that no longer fits 16 bits and could pass for a small one if it
// were cut down.
TEST_F(ModbusMasterTest, OversizedRequestsAreRefusedBeforeSending) {
  std::vector<uint16_t> words(200, kUntouched);
  EXPECT_FALSE(master.ReadInputRegisters(1, 0, modbus::kMaxReadCount + 1, words.data()));
  EXPECT_FALSE(master.ReadHoldingRegisters(1, 0, 0xFFFF, words.data()));
  EXPECT_FALSE(master.WriteMultipleRegisters(1, 0, modbus::kMaxWriteCount + 1, words.data()));
  EXPECT_TRUE(line().calls.empty());
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kRefused);
  EXPECT_EQ(words, std::vector<uint16_t>(200, kUntouched));
}

// The largest read brings 5 + 250 = 255 bytes. The largest write sends 7 bytes before the data and
// 2 of CRC behind it, which gives 2 * count + 9.
TEST_F(ModbusMasterTest, LargestRequestsFitTheFrame) {
  std::vector<uint16_t> words(modbus::kMaxReadCount, 3);
  Answer({ReadReply(1, 4, words)});
  EXPECT_TRUE(master.ReadInputRegisters(1, 0, modbus::kMaxReadCount, words.data()));
  EXPECT_EQ(line().ReadCounts(), (std::vector<uint32_t>{5, 250}));

  // Without this the first write on record would still be the read request.
  line().calls.clear();
  Answer({Frame({0x01, 0x10, 0x00, 0x00, 0x00, modbus::kMaxWriteCount})});
  EXPECT_TRUE(master.WriteMultipleRegisters(1, 0, modbus::kMaxWriteCount, words.data()));
  EXPECT_EQ(line().Writes()[0].size(), 2u * modbus::kMaxWriteCount + 9);
}

// Closing aborts and clears both directions. After it requests fail without a call to the line and
// without waiting, although a reply is scripted.
TEST_F(ModbusMasterTest, ClosedPortFailsAtOnce) {
  master.Close();
  EXPECT_EQ(line().Purges(), std::vector<uint32_t>{kPurgeAll});
  line().calls.clear();
  Answer({ReadReply(1, 4, {1})});
  uint16_t words[1] = {kUntouched};
  EXPECT_FALSE(master.ReadInputRegisters(1, 4, 1, words));
  EXPECT_FALSE(master.WriteSingleRegister(1, 256, 1));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kPortClosed);
  EXPECT_EQ(words[0], kUntouched);
  EXPECT_TRUE(line().calls.empty());
  EXPECT_EQ(TookUs(), 0);
  master.Close();  // closing again does nothing
  EXPECT_TRUE(line().calls.empty());
}

// The path must reach the port unchanged, its device prefix included, and the port's error must
// come back through PortState with both kind and code.
TEST(ModbusMasterOpenTest, PassesThePathOnAndReportsFailure) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  line.deviceExists = false;
  TestLine testLine;
  ModbusMaster master{testLine};
  line.openError = {PortError::kInUse, 5};
  EXPECT_FALSE(master.Open("\\\\.\\COM9"));
  EXPECT_EQ(line.openedPath, "\\\\.\\COM9");
  EXPECT_EQ(master.PortState().kind, PortError::kInUse);
  EXPECT_EQ(master.PortState().code, 5);
}

}  // namespace
