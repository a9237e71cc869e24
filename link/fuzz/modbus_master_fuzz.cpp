// Fuzz target: arbitrary bytes arrive as the reply to each kind of request
// of ModbusMaster, through the recording stand-in for the port, in batches
// the input chooses (master_fuzz_input.h), with the master's echo on or
// off, an adapter that echoes or not, and callers that pause shorter or
// longer than t3.5. Checks what the master promises whatever arrives: t3.5
// of silence before the request, listened for before the first and slept
// only when the caller has not paused that long; the request on the wire;
// the echo read and judged first when echo is on; reads that stay within
// the expected reply (or the request, when an echo is looked for) and the
// frame; success exactly for a complete normal reply with a correct CRC
// that answers the request (its address, function, byte count or echo);
// a stray, with its sender, for a whole one that does not, and a listen for
// t3.5 of silence before the next request; the failure's kind; the
// caller's words untouched on failure; the time taken within the phases'
// budgets.
//
// The stand-in's clock moves only when the master reads or sleeps: the
// target neither sleeps nor reads a real clock.
#include <algorithm>
#include <cstring>
#include <vector>

#include "link/fuzz/master_fuzz_input.h"
#include "link/modbus_crc.h"
#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"
#include "runtime/time_units.h"
#include "tests/support/fuzz_check.h"

namespace {

using master_fuzz::Exchange;
using master_fuzz::Kind;

constexpr uint8_t kSlave = 0x11;
constexpr uint16_t kFirst = 0x0310;
constexpr uint16_t kUntouched = 0xA5A5;
constexpr uint32_t kRate = 19200;
constexpr uint32_t kPurgeBoth = PURGE_TXCLEAR | PURGE_RXCLEAR;
// Between the batches of a reply: some come within a phase's budget, the
// later ones after it.
constexpr int64_t kBatchGapUs = 50000;
constexpr int64_t kNothingHeard = INT64_MIN;

// Words written by the write requests: every byte different from its
// neighbours, so that a swap or a shift shows on the wire.
uint16_t WrittenWord(uint16_t i) { return uint16_t(0x8001 + 0x0203 * i); }

uint8_t Function(Kind kind) {
  switch (kind) {
    case Kind::kReadInput: return modbus::kReadInputRegisters;
    case Kind::kReadHolding: return modbus::kReadHoldingRegisters;
    case Kind::kWriteSingle: return modbus::kWriteSingleRegister;
    case Kind::kWriteMultiple: return modbus::kWriteMultipleRegisters;
  }
  return 0;
}

bool IsRead(Kind kind) { return kind == Kind::kReadInput || kind == Kind::kReadHolding; }

void Append(Bytes& frame, uint16_t word) {
  frame.push_back(uint8_t(word >> 8));
  frame.push_back(uint8_t(word & 0xFF));
}

// The request as the Modbus application protocol lays it out.
void ExpectedRequest(const Exchange& exchange, Bytes& frame) {
  frame.assign({kSlave, Function(exchange.kind)});
  Append(frame, kFirst);
  if (exchange.kind == Kind::kWriteSingle) {
    Append(frame, WrittenWord(0));
  } else {
    Append(frame, exchange.count);
  }
  if (exchange.kind == Kind::kWriteMultiple) {
    frame.push_back(uint8_t(2 * exchange.count));
    for (uint16_t i = 0; i < exchange.count; ++i)
      Append(frame, WrittenWord(i));
  }
  const uint16_t crc = ModbusCrc(frame.data(), frame.size());
  frame.push_back(uint8_t(crc & 0xFF));
  frame.push_back(uint8_t(crc >> 8));
}

// The length of the normal reply.
size_t ReplyLength(const Exchange& exchange) {
  return IsRead(exchange.kind) ? 2 * exchange.count + modbus::kReplyHeaderSize
                               : modbus::kWriteReplySize;
}

bool Run(ModbusMaster& master, const Exchange& exchange, uint16_t* words) {
  switch (exchange.kind) {
    case Kind::kReadInput: return master.ReadInputRegisters(kSlave, kFirst, exchange.count, words);
    case Kind::kReadHolding:
      return master.ReadHoldingRegisters(kSlave, kFirst, exchange.count, words);
    case Kind::kWriteSingle: return master.WriteSingleRegister(kSlave, kFirst, WrittenWord(0));
    case Kind::kWriteMultiple: {
      // Up to one past the limit, which is refused.
      static uint16_t values[modbus::kMaxWriteCount + 1];
      for (uint16_t i = 0; i < exchange.count; ++i)
        values[i] = WrittenWord(i);
      return master.WriteMultipleRegisters(kSlave, kFirst, exchange.count, values);
    }
  }
  return false;
}

bool StartsWith(const Bytes& bytes, const Bytes& prefix, size_t count) {
  return bytes.size() >= count && prefix.size() >= count &&
         std::equal(prefix.begin(), prefix.begin() + ptrdiff_t(count), bytes.begin());
}

// One exchange on a line whose last byte was at `lineEndUs`, which it moves on.
class ExchangeCheck {
 public:
  ExchangeCheck(ModbusMaster& master, int64_t& lineEndUs) : master(master), lineEndUs(lineEndUs) {}

  void Check(const Exchange& exchange) {
    FakeLine& line = FakeLine::Get();
    line.calls.clear();
    line.pending.clear();  // nothing of the last exchange is left on the line
    line.batchGapUs = kBatchGapUs;
    ExpectedRequest(exchange, request);
    const bool adapterEchoes = exchange.adapterEchoes;
    line.onWrite = [&](const Bytes& sent) {
      std::vector<Bytes> batches;
      if (adapterEchoes) batches.push_back(sent);
      batches.insert(batches.end(), exchange.batches.begin(), exchange.batches.end());
      return batches;
    };
    master.SetEcho(exchange.echo);
    const int64_t silenceUs = modbus::SilentIntervalUs(kRate);
    line.nowUs += exchange.pauseEighths * silenceUs / master_fuzz::kPauseEighths;
    const int64_t startUs = line.nowUs;

    // Exactly the caller's words, so that a store past them is an overflow.
    words.assign(IsRead(exchange.kind) ? exchange.count : 0, kUntouched);
    const bool ok = Run(master, exchange, words.data());

    if (exchange.count > master_fuzz::CountLimit(exchange.kind)) {
      FUZZ_CHECK(!ok);
      FUZZ_CHECK(line.calls.empty());
      FUZZ_CHECK(master.LastFailure().kind == RequestFailure::kRefused);
      FUZZ_CHECK(
          std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == kUntouched; }));
      return;
    }

    // t3.5 after the line's last byte, slept only for what the caller has
    // not paused; then stale bytes go, then the request goes out whole.
    size_t at = 0;
    int64_t readyUs = startUs;
    const bool listens = lineEndUs == kNothingHeard || listenFirst;
    if (listens) {
      // The first request after Open, or after a stray, listens for t3.5
      // of silence first, on a line that is quiet here.
      for (; at < line.calls.size() && line.calls[at].kind != LineCall::kPurge &&
             line.calls[at].kind != LineCall::kReadArrived;
           ++at) {
        const LineCall& call = line.calls[at];
        FUZZ_CHECK(call.kind == LineCall::kSetTimeouts || call.kind == LineCall::kRead);
        if (call.kind != LineCall::kRead) continue;
        FUZZ_CHECK(call.bytes.empty());
        readyUs = call.doneUs;
      }
      FUZZ_CHECK(readyUs >= startUs + silenceUs);
      FUZZ_CHECK(readyUs <= startUs + silenceUs + kUsPerMs);
    }
    const bool quiet = listens || startUs >= lineEndUs + silenceUs;
    listenFirst = false;
    FUZZ_CHECK(line.calls.size() >= at + 2);
    if (!quiet) {
      FUZZ_CHECK(line.calls[0].kind == LineCall::kSleep);
      FUZZ_CHECK(line.calls[0].atUs == lineEndUs + silenceUs);
      ++at;
    }
    // What has arrived is read at once before the purge: nothing, here.
    for (; at < line.calls.size() && line.calls[at].kind != LineCall::kPurge; ++at) {
      const LineCall& call = line.calls[at];
      FUZZ_CHECK(call.kind == LineCall::kSetTimeouts || call.kind == LineCall::kReadArrived);
      FUZZ_CHECK(call.bytes.empty());
    }
    FUZZ_CHECK(line.calls.size() >= at + 2);
    FUZZ_CHECK(line.calls[at].kind == LineCall::kPurge && line.calls[at].flags == PURGE_RXCLEAR);
    const LineCall& write = line.calls[at + 1];
    FUZZ_CHECK(write.kind == LineCall::kWrite);
    FUZZ_CHECK(write.bytes == request);
    FUZZ_CHECK(write.atUs == (quiet ? readyUs : lineEndUs + silenceUs));
    const int64_t wireEndUs = write.atUs + modbus::WireUs(kRate, uint32_t(request.size()));
    lineEndUs = wireEndUs;
    next = at + 2;
    purgedBoth = false;

    RequestFailure::Kind expected = RequestFailure::kNone;
    bool recognition = false;
    if (exchange.echo) {
      Bytes echo;
      const bool whole = ReadPhase(echo, request.size());
      if (!StartsWith(request, echo, echo.size())) {
        expected = RequestFailure::kEchoDiffers;
      } else if (!whole) {
        expected = RequestFailure::kNoEcho;
      }
      FUZZ_CHECK(purgedBoth == (expected == RequestFailure::kEchoDiffers));
      if (expected == RequestFailure::kNone) expected = CheckReply(exchange, ok, recognition);
    } else {
      expected = CheckReply(exchange, ok, recognition);
    }
    FUZZ_CHECK(next == line.calls.size());
    FUZZ_CHECK(master.LastFailure().kind == expected);
    FUZZ_CHECK(ok == (expected == RequestFailure::kNone));

    // However the bytes came, the request took no longer than its phases'
    // budgets (each ends up to a millisecond late, by rounding).
    const LineTimeouts t = ModbusMaster::TimeoutsFor(kRate);
    const int64_t lookUs =
        modbus::WireUs(kRate, uint32_t(request.size())) + (modbus::kEchoSlackMs + 1) * kUsPerMs;
    const int64_t phasesUs =
        (int64_t(ReplyLength(exchange)) * t.readPerByteMs + 2 * t.readConstantMs + 2) * kUsPerMs;
    FUZZ_CHECK(line.nowUs - readyUs <= silenceUs + modbus::WireUs(kRate, uint32_t(request.size())) +
                                           phasesUs + (exchange.echo ? lookUs : 0) +
                                           (recognition ? lookUs : 0));

    if (!ok) {
      FUZZ_CHECK(
          std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == kUntouched; }));
      return;
    }
    for (size_t i = 0; i < words.size(); ++i)
      FUZZ_CHECK(words[i] == uint16_t(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]));
  }

 private:
  // The reads from call `next` on that fill `into` from its start, up to
  // `limit` bytes or a read that ends the phase; true when `limit` came. A
  // purge of both queues ends the exchange. With `readOnTo`, a read of what
  // `into` lacks of that many bytes begins a read-on: `reply` takes only
  // what came before it.
  bool ReadPhase(Bytes& into, size_t limit, size_t readOnTo = 0) {
    const std::vector<LineCall>& calls = FakeLine::Get().calls;
    into.clear();
    readOn = false;
    const LineCall* waited = nullptr;
    for (; next < calls.size() && into.size() < limit; ++next) {
      const LineCall& call = calls[next];
      // Each read's time-out is what is left of its phase.
      if (call.kind == LineCall::kSetTimeouts) continue;
      if (call.kind == LineCall::kPurge) break;
      FUZZ_CHECK(call.kind == LineCall::kRead);
      FUZZ_CHECK(call.frameOffset == into.size());
      FUZZ_CHECK(call.count > 0);
      FUZZ_CHECK(call.frameOffset + call.count <= limit);
      FUZZ_CHECK(call.frameOffset + call.count <= modbus::kFrameSize);
      if (readOnTo != 0 && !readOn && into.size() >= modbus::kReplyHeaderSize &&
          call.frameOffset + call.count == readOnTo) {
        readOn = true;
        reply = into;
      }
      // A read that brought nothing is followed by another only when it
      // ended before its phase (the configured budget of its bytes) after
      // waiting: none spins.
      if (waited != nullptr) FUZZ_CHECK(waited->doneUs > waited->atUs);
      waited = call.bytes.empty() ? &call : nullptr;
      into.insert(into.end(), call.bytes.begin(), call.bytes.end());
      if (!call.bytes.empty()) lineEndUs = call.doneUs;
    }
    if (!readOn) reply = into;
    TakePurge();
    return into.size() == limit;
  }

  void TakePurge() {
    const std::vector<LineCall>& calls = FakeLine::Get().calls;
    while (next < calls.size() && calls[next].kind == LineCall::kSetTimeouts)
      ++next;
    if (next < calls.size() && calls[next].kind == LineCall::kPurge) {
      FUZZ_CHECK(calls[next].flags == kPurgeBoth);
      FUZZ_CHECK(next == calls.size() - 1);
      purgedBoth = true;
      ++next;
    }
  }

  // The reply's reads; the failure they make.
  RequestFailure::Kind CheckReply(const Exchange& exchange, bool ok, bool& recognition) {
    // An exception reply is complete after its header; the CRC judges
    // whatever frame is complete. With echo off, a failed reply of a whole
    // header that begins as the request does is read on to the request's
    // length, by reads of what the request lacks (never what the reply
    // lacks: the two lengths differ but for a write of one register, whose
    // reply is never judged).
    const size_t replyLength = ReplyLength(exchange);
    const bool mayReadOn = !exchange.echo && exchange.kind != Kind::kWriteSingle;
    Bytes all;
    ReadPhase(all, std::max(replyLength, request.size()), mayReadOn ? request.size() : 0);
    const Bytes& main = reply;
    const bool exception =
        main.size() >= modbus::kReplyHeaderSize && (main[1] & modbus::kExceptionBit) != 0;
    const size_t frameLength = exception ? modbus::kReplyHeaderSize : replyLength;
    FUZZ_CHECK(main.size() <= frameLength);
    const bool complete = main.size() == frameLength;
    const bool crcRight = complete && ModbusCrc(main.data(), main.size()) == 0;
    const bool stray = crcRight && !Answers(exchange, main, exception);
    const bool good = crcRight && !stray && !exception;
    FUZZ_CHECK(ok == good);
    const bool judged =
        !crcRight && mayReadOn && !exception && main.size() >= modbus::kReplyHeaderSize;
    recognition = judged && main.size() < request.size() && StartsWith(main, request, main.size());
    FUZZ_CHECK(readOn == recognition);
    FUZZ_CHECK(all.size() <= std::max(frameLength, request.size()));
    const bool ownRequest = judged && StartsWith(all, request, request.size());
    FUZZ_CHECK(purgedBoth == ((complete && !crcRight) || ownRequest));
    if (good) return RequestFailure::kNone;
    if (stray) {
      FUZZ_CHECK(master.LastFailure().replyAddress == main[0]);
      FUZZ_CHECK(master.LastFailure().replyFunction == main[1]);
      listenFirst = true;
      return RequestFailure::kStray;
    }
    if (crcRight) return RequestFailure::kException;
    if (main.empty()) return RequestFailure::kNoAnswer;
    if (ownRequest) return RequestFailure::kUnexpectedEcho;
    return complete ? RequestFailure::kCrcError : RequestFailure::kShortReply;
  }

  // Whether the whole `reply` answers the request: the slave and the
  // function (with bit 7 for an exception), a read's byte count, a
  // write's register and value or count.
  bool Answers(const Exchange& exchange, const Bytes& reply, bool exception) const {
    const uint8_t function = Function(exchange.kind);
    if (reply[0] != kSlave) return false;
    if (exception) return reply[1] == (function | modbus::kExceptionBit);
    if (reply[1] != function) return false;
    if (IsRead(exchange.kind)) return reply[2] == 2 * exchange.count;
    return std::equal(reply.begin() + 2, reply.begin() + 6, request.begin() + 2);
  }

  ModbusMaster& master;
  int64_t& lineEndUs;
  bool listenFirst = false;  // after a stray
  Bytes request, reply;
  std::vector<uint16_t> words;
  size_t next = 0;  // the call to look at
  bool readOn = false;
  bool purgedBoth = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  {
    TestLine testLine;
    ModbusMaster master{testLine};
    FUZZ_CHECK(master.Open("fuzz"));
    FUZZ_CHECK(master.Configure(kRate, EVENPARITY));
    int64_t lineEndUs = kNothingHeard;
    ExchangeCheck check(master, lineEndUs);
    master_fuzz::InputReader reader(data, size);
    for (Exchange exchange; reader.Next(exchange);)
      check.Check(exchange);
  }
  line.Reset();
  return 0;
}
