// Fuzz target: arbitrary bytes arrive as the reply to each kind of request
// of ModbusMaster, through the recording stand-in for the port, in batches
// the input chooses (master_fuzz_input.h). Checks what the master promises
// whatever arrives: the request on the wire, reads that stay within the
// expected reply and the frame, success exactly for a complete normal
// reply with a correct CRC, the caller's words untouched on failure.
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
Bytes ExpectedRequest(const Exchange& exchange) {
  Bytes frame = {kSlave, Function(exchange.kind)};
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
  return WithCrc(frame);
}

// The length of the normal reply.
size_t ReplyLength(const Exchange& exchange) {
  return IsRead(exchange.kind) ? 2 * exchange.count + modbus::kReplyHeaderSize
                               : modbus::kWriteReplySize;
}

bool Run(ModbusMaster& master, const Exchange& exchange, std::vector<uint16_t>& words) {
  std::vector<uint16_t> values(exchange.count);
  for (uint16_t i = 0; i < exchange.count; ++i)
    values[i] = WrittenWord(i);
  switch (exchange.kind) {
    case Kind::kReadInput:
      return master.ReadInputRegisters(kSlave, kFirst, exchange.count, words.data());
    case Kind::kReadHolding:
      return master.ReadHoldingRegisters(kSlave, kFirst, exchange.count, words.data());
    case Kind::kWriteSingle: return master.WriteSingleRegister(kSlave, kFirst, WrittenWord(0));
    case Kind::kWriteMultiple:
      return master.WriteMultipleRegisters(kSlave, kFirst, exchange.count, values.data());
  }
  return false;
}

void Check(ModbusMaster& master, const Exchange& exchange) {
  FakeLine& line = FakeLine::Get();
  line.calls.clear();
  line.pending.clear();  // the line has long been quiet
  line.batchGapUs = kBatchGapUs;
  line.onWrite = [&](const Bytes&) { return exchange.batches; };
  const int64_t startUs = line.nowUs;
  // Exactly the caller's words, so that a store past them is an overflow.
  std::vector<uint16_t> words(IsRead(exchange.kind) ? exchange.count : 0, kUntouched);
  const bool ok = Run(master, exchange, words);
  const std::vector<uint16_t> untouched(words.size(), kUntouched);

  if (exchange.count > master_fuzz::CountLimit(exchange.kind)) {
    FUZZ_CHECK(!ok);
    FUZZ_CHECK(line.calls.empty());
    FUZZ_CHECK(master.LastFailure().kind == RequestFailure::kRefused);
    FUZZ_CHECK(words == untouched);
    return;
  }

  // Stale bytes go, then the request goes out whole.
  FUZZ_CHECK(line.calls.size() >= 2);
  FUZZ_CHECK(line.calls[0].kind == LineCall::kPurge && line.calls[0].flags == PURGE_RXCLEAR);
  FUZZ_CHECK(line.calls[1].kind == LineCall::kWrite);
  FUZZ_CHECK(line.calls[1].bytes == ExpectedRequest(exchange));

  // Each read stores right after what came before it, never past the
  // normal reply, and none follows a read that brought nothing.
  const size_t replyLength = ReplyLength(exchange);
  Bytes reply;
  bool quiet = false;
  bool purgedBoth = false;
  for (size_t i = 2; i < line.calls.size(); ++i) {
    const LineCall& call = line.calls[i];
    // Each read's time-out is what is left of its phase.
    if (call.kind == LineCall::kSetTimeouts) continue;
    FUZZ_CHECK(call.kind == LineCall::kRead || call.kind == LineCall::kPurge);
    if (call.kind == LineCall::kPurge) {
      FUZZ_CHECK(call.flags == kPurgeBoth);
      FUZZ_CHECK(i == line.calls.size() - 1);
      purgedBoth = true;
      continue;
    }
    FUZZ_CHECK(!quiet);
    FUZZ_CHECK(call.frameOffset == reply.size());
    FUZZ_CHECK(call.count > 0);
    FUZZ_CHECK(call.frameOffset + call.count <= replyLength);
    FUZZ_CHECK(call.frameOffset + call.count <= modbus::kFrameSize);
    reply.insert(reply.end(), call.bytes.begin(), call.bytes.end());
    quiet = call.bytes.empty();
  }

  // An exception reply is complete after its header; the CRC judges
  // whatever frame is complete.
  const bool exception =
      reply.size() >= modbus::kReplyHeaderSize && (reply[1] & modbus::kExceptionBit) != 0;
  const size_t frameLength = exception ? modbus::kReplyHeaderSize : replyLength;
  const bool complete = reply.size() == frameLength;
  const bool crcRight = complete && ModbusCrc(reply.data(), reply.size()) == 0;
  FUZZ_CHECK(reply.size() <= frameLength);
  FUZZ_CHECK(ok == (complete && crcRight && !exception));
  FUZZ_CHECK(purgedBoth == (complete && !crcRight));

  // However the bytes came, the request took no longer than its phases'
  // budgets (each ends up to a millisecond late, by rounding).
  const COMMTIMEOUTS t = ModbusMaster::TimeoutsFor(kRate);
  const int64_t phasesUs =
      (int64_t(replyLength) * t.ReadTotalTimeoutMultiplier + 2 * t.ReadTotalTimeoutConstant + 2) *
      kUsPerMs;
  FUZZ_CHECK(line.nowUs - startUs <=
             modbus::WireUs(kRate, uint32_t(ExpectedRequest(exchange).size())) + phasesUs);

  const RequestFailure::Kind kind = master.LastFailure().kind;
  if (ok) {
    FUZZ_CHECK(kind == RequestFailure::kNone);
  } else if (complete) {
    FUZZ_CHECK(kind == (crcRight ? RequestFailure::kException : RequestFailure::kCrcError));
  } else {
    FUZZ_CHECK(kind == (reply.empty() ? RequestFailure::kNoAnswer : RequestFailure::kShortReply));
  }

  if (!ok) {
    FUZZ_CHECK(words == untouched);
    return;
  }
  for (size_t i = 0; i < words.size(); ++i)
    FUZZ_CHECK(words[i] == uint16_t(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  {
    ModbusMaster master;
    FUZZ_CHECK(master.Open("fuzz"));
    FUZZ_CHECK(master.Configure(kRate, EVENPARITY));
    master_fuzz::InputReader reader(data, size);
    for (Exchange exchange; reader.Next(exchange);)
      Check(master, exchange);
  }
  line.Reset();
  return 0;
}
