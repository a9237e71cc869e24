#include "link/modbus_master.h"

#include <algorithm>
#include <cstring>

#include "link/modbus_crc.h"
#include "runtime/time_units.h"

namespace {

// A write: one character time per byte, rounded up, plus this.
constexpr uint32_t kWriteTimeoutMs = 100;
constexpr int64_t kNoDeadline = Line::kNoDeadline;
constexpr uint16_t kRequestHeadSize = 6;  // address, function and two words
// What a reply must match of its request: a read's byte count against the
// low byte of the request's count, a write's echo of the request's two
// words (the register, and the value or the count).
constexpr uint16_t kByteCountAt = 2;
constexpr uint16_t kCountLowAt = 5;
constexpr uint16_t kWordsAt = 2;
constexpr uint16_t kWordsSize = 4;

// The size of the reply whose first bytes (kReplyHeaderSize of them) are
// at `frame`, by its function: 0 for a function this master never asks.
uint16_t ReplySize(const uint8_t* frame) {
  if (frame[1] & modbus::kExceptionBit) return modbus::kReplyHeaderSize;
  switch (frame[1]) {
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
      return uint16_t(modbus::kReplyHeaderSize + frame[kByteCountAt]);
    case modbus::kWriteSingleRegister:
    case modbus::kWriteMultipleRegisters: return modbus::kWriteReplySize;
    default: return 0;
  }
}

uint8_t High(uint16_t value) { return uint8_t(value >> 8); }
uint8_t Low(uint16_t value) { return uint8_t(value & 0xFF); }

void PutWord(uint8_t* at, uint16_t value) {
  at[0] = High(value);
  at[1] = Low(value);
}

// Wire order to host order and back: each word travels high byte first.
void SwapWords(const uint8_t* wire, uint16_t* host, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i)
    host[i] = uint16_t(wire[2 * i] << 8 | wire[2 * i + 1]);
}

void SwapWords(const uint16_t* host, uint8_t* wire, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i)
    PutWord(wire + 2 * i, host[i]);
}

}  // namespace

ModbusMaster::ModbusMaster(Line& line) : request(), reply(), line(&line) {}

ModbusMaster::~ModbusMaster() = default;

void ModbusMaster::SetLine(Line& other) {
  line = &other;
  baudRate = 0;
  settingsRefused = false;
  lineUnknown = true;
  lineEndUs = INT64_MIN;
}

bool ModbusMaster::Open(const LineAddress& address) {
  baudRate = 0;
  settingsRefused = false;
  lineUnknown = true;
  lineEndUs = INT64_MIN;
  return line->Open(address);
}

void ModbusMaster::Close() { line->Close(); }

LineTimeouts ModbusMaster::TimeoutsFor(uint32_t baudRate) {
  LineTimeouts timeouts;
  timeouts.readPerByteMs = modbus::kBitsPerCharacter * kMsPerSecond / baudRate + 1;
  timeouts.readConstantMs =
      modbus::kAnswerSlackBits * kMsPerSecond / baudRate + modbus::kAnswerDelayMs;
  timeouts.writePerByteMs = modbus::CharacterMs(baudRate);
  timeouts.writeConstantMs = kWriteTimeoutMs;
  return timeouts;
}

bool ModbusMaster::Configure(uint32_t baudRate, uint8_t parity) {
  if (baudRate == 0) return false;
  return Configure(baudRate, parity, TimeoutsFor(baudRate));
}

bool ModbusMaster::Configure(uint32_t rate, uint8_t parity, const LineTimeouts& newTimeouts) {
  if (rate == 0) return false;
  baudRate = rate;
  timeouts = newTimeouts;
  const bool taken = line->Configure({rate, parity, rts, newTimeouts});
  // A closed line refuses nothing: its requests fail as kPortClosed.
  settingsRefused = !taken && line->IsOpen();
  return !settingsRefused;
}

bool ModbusMaster::Fail(RequestFailure::Kind kind) {
  failure.kind = kind;
  return false;
}

bool ModbusMaster::LineError() {
  // What came with the errors is garbled, and the rest may follow.
  line->Drain(Line::Drop::kReceived);
  return Fail(RequestFailure::kLineError);
}

bool ModbusMaster::Begin(uint8_t function, uint16_t reg, uint16_t count, uint16_t maxCount) {
  failure = RequestFailure();
  lateAddress = 0;
  failure.function = function;
  failure.reg = reg;
  if (count > maxCount) return Fail(RequestFailure::kRefused);
  if (!line->IsOpen()) return Fail(RequestFailure::kPortClosed);
  if (settingsRefused) return Fail(RequestFailure::kNotSetUp);
  return true;
}

bool ModbusMaster::ReadInputRegisters(uint8_t slave, uint16_t first, uint16_t count,
                                      uint16_t* words) {
  return ReadRegisters(modbus::kReadInputRegisters, slave, first, count, words);
}

bool ModbusMaster::ReadHoldingRegisters(uint8_t slave, uint16_t first, uint16_t count,
                                        uint16_t* words) {
  return ReadRegisters(modbus::kReadHoldingRegisters, slave, first, count, words);
}

bool ModbusMaster::ReadRegisters(uint8_t function, uint8_t slave, uint16_t first, uint16_t count,
                                 uint16_t* words) {
  if (!Begin(function, first, count, modbus::kMaxReadCount)) return false;
  request[0] = slave;
  request[1] = function;
  PutWord(request + 2, first);
  PutWord(request + 4, count);
  if (!SendFrame(kRequestHeadSize)) return false;
  if (!ReceiveReply(uint16_t(2 * count + modbus::kReplyHeaderSize))) return false;
  SwapWords(reply + 3, words, count);
  return true;
}

bool ModbusMaster::WriteSingleRegister(uint8_t slave, uint16_t reg, uint16_t value) {
  if (!Begin(modbus::kWriteSingleRegister, reg, 1, 1)) return false;
  request[0] = slave;
  request[1] = modbus::kWriteSingleRegister;
  PutWord(request + 2, reg);
  PutWord(request + 4, value);
  return SendFrame(kRequestHeadSize) && ReceiveReply(modbus::kWriteReplySize);
}

bool ModbusMaster::WriteMultipleRegisters(uint8_t slave, uint16_t first, uint16_t count,
                                          const uint16_t* words) {
  if (!Begin(modbus::kWriteMultipleRegisters, first, count, modbus::kMaxWriteCount)) return false;
  request[0] = slave;
  request[1] = modbus::kWriteMultipleRegisters;
  PutWord(request + 2, first);
  PutWord(request + 4, count);
  request[6] = uint8_t(2 * count);
  SwapWords(words, request + 7, count);
  return SendFrame(uint16_t(2 * count + 7)) && ReceiveReply(modbus::kWriteReplySize);
}

bool ModbusMaster::AwaitQuietLine() {
  nowUs = line->NowUs();
  if (baudRate == 0) return true;  // no rate, no character time to measure by
  if (!line->KeepsSilence()) {
    lineUnknown = false;
    return true;
  }
  const int64_t silenceUs = modbus::SilentIntervalUs(baudRate);
  const int64_t beganUs = nowUs;
  // A read that brings bytes may have had them at its start: the silence
  // counts from when it returned.
  int64_t quietSinceUs = nowUs;
  while (nowUs - quietSinceUs < silenceUs) {
    const uint32_t got = line->Receive(reply, modbus::kFrameSize, quietSinceUs + silenceUs);
    nowUs = line->NowUs();
    if (line->LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
    // Bytes garbled into line errors are traffic too.
    if (got == 0 && line->LineErrors() == 0) continue;
    quietSinceUs = nowUs;
    if (nowUs - beganUs >= modbus::kQuietLineBoundUs) return Fail(RequestFailure::kLineBusy);
  }
  lineEndUs = quietSinceUs;
  lineUnknown = false;
  return true;
}

int64_t ModbusMaster::AwaitSilence() {
  nowUs = line->NowUs();
  if (baudRate == 0 || lineEndUs == INT64_MIN || !line->KeepsSilence()) return nowUs;
  const int64_t quietUs = lineEndUs + modbus::SilentIntervalUs(baudRate);
  // Mostly the caller has taken longer than t3.5 already: no sleep.
  if (nowUs >= quietUs) return nowUs;
  line->SleepUntilUs(quietUs);
  nowUs = line->NowUs();
  return nowUs;
}

void ModbusMaster::DrainLate() {
  // Whatever is still in the receive queue (a reply that came after its
  // time-out, line noise) belongs to no request of ours: without this a late
  // reply with a good CRC would be taken as the answer to this request. A
  // USB adapter holds a short reply up to its latency timer, so a reply
  // that missed its time-out is mostly here, whole: its sender is kept for
  // the caller (a scan counts it for that unit) before it is dropped.
  const uint32_t got = line->ReceiveArrived(reply, modbus::kFrameSize);
  if (got >= modbus::kReplyHeaderSize) {
    const uint16_t size = ReplySize(reply);
    if (size != 0 && size <= got && ModbusCrc(reply, size) == 0) lateAddress = reply[0];
  }
  line->Drain(Line::Drop::kReceived);
}

bool ModbusMaster::SendFrame(uint16_t count) {
  const uint16_t crc = ModbusCrc(request, count);
  request[count] = Low(crc);  // the CRC travels low byte first
  request[count + 1] = High(crc);
  requestSize = uint16_t(count + modbus::kCrcSize);
  if (!line->Answers()) {
    line->Send(request, requestSize, line->NowUs());
    return true;
  }
  if (lineUnknown && !AwaitQuietLine()) return false;
  AwaitSilence();
  DrainLate();
  const int64_t wireUs = baudRate == 0 ? 0 : modbus::WireUs(baudRate, requestSize);
  // The request goes on the wire as it is written, not before.
  const int64_t wireEndUs = line->NowUs() + wireUs;
  const uint32_t written = line->Send(request, requestSize, wireEndUs);
  nowUs = line->NowUs();
  sentUs = std::max(nowUs, wireEndUs);
  lineEndUs = sentUs;
  if (line->LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
  if (written < requestSize) return Fail(RequestFailure::kNotSent);
  return !echo || ReceiveEcho();
}

int64_t ModbusMaster::PhaseDeadlineUs(int64_t fromUs, uint16_t count) const {
  if (baudRate == 0) return kNoDeadline;
  return fromUs + (int64_t(timeouts.readPerByteMs) * count + timeouts.readConstantMs) * kUsPerMs +
         line->ReplyAllowanceUs();
}

bool ModbusMaster::ReceiveBytes(uint16_t& received, uint16_t remaining, int64_t deadlineUs) {
  while (remaining > 0) {
    if (deadlineUs != kNoDeadline) {
      const int64_t leftUs = deadlineUs - nowUs;
      if (leftUs <= 0) break;
    }
    const uint32_t got = line->Receive(reply + received, remaining, deadlineUs);
    nowUs = line->NowUs();
    if (line->LineErrors() != 0) {
      failure.lineErrors |= line->LineErrors();
      break;
    }
    if (got == 0) {
      if (deadlineUs == kNoDeadline || line->LastError().kind == PortError::kGone) break;
      continue;
    }
    lineEndUs = nowUs;
    received = uint16_t(received + got);
    remaining = uint16_t(remaining - got);
  }
  return remaining == 0;
}

bool ModbusMaster::ReceiveEcho() {
  uint16_t received = 0;
  const int64_t deadlineUs =
      baudRate == 0 ? kNoDeadline : sentUs + int64_t(modbus::kEchoSlackMs) * kUsPerMs;
  const bool whole = ReceiveBytes(received, requestSize, deadlineUs);
  failure.received = received;
  // The reply can only begin once the echo is in.
  sentUs = std::max(sentUs, nowUs);
  if (failure.lineErrors != 0) return LineError();
  if (std::memcmp(reply, request, received) != 0) {
    // The line is out of step: drop whatever else is queued in both directions.
    line->Drain(Line::Drop::kBoth);
    return Fail(RequestFailure::kEchoDiffers);
  }
  if (!whole) {
    if (line->LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
    return Fail(RequestFailure::kNoEcho);
  }
  return true;
}

bool ModbusMaster::HeardOwnRequest(uint16_t& received) {
  // An echo comes at once and whole: its first 5 bytes end the header's
  // phase. The reply to a write of one register is its request's very
  // bytes, so its echo cannot be told from it.
  if (received < modbus::kReplyHeaderSize || request[1] == modbus::kWriteSingleRegister ||
      std::memcmp(reply, request, std::min(received, requestSize)) != 0) {
    return false;
  }
  if (received < requestSize) {
    // An echo's bytes are all in already, or on their way.
    const int64_t deadlineUs =
        baudRate == 0 ? kNoDeadline
                      : nowUs + modbus::WireUs(baudRate, uint32_t(requestSize - received)) +
                            int64_t(modbus::kEchoSlackMs) * kUsPerMs;
    const uint16_t before = received;
    if (!ReceiveBytes(received, uint16_t(requestSize - received), deadlineUs)) return false;
    if (std::memcmp(reply + before, request + before, requestSize - before) != 0) return false;
  }
  return true;
}

bool ModbusMaster::ReceiveReply(uint16_t expected) {
  if (!line->Answers()) {
    // Registers all 0 after the header of a read; a write is confirmed.
    std::memset(reply + modbus::kReplyHeaderSize - 2, 0, expected - modbus::kReplyHeaderSize + 2);
    return true;
  }
  uint16_t received = 0;
  const bool header = ReceiveBytes(received, modbus::kReplyHeaderSize,
                                   PhaseDeadlineUs(sentUs, modbus::kReplyHeaderSize));

  // An exception reply is just the 5 bytes already read.
  const bool exception = header && (reply[1] & modbus::kExceptionBit) != 0;
  bool whole = header;
  if (header && !exception) {
    const uint16_t rest = uint16_t(expected - modbus::kReplyHeaderSize);
    whole = ReceiveBytes(received, rest, PhaseDeadlineUs(nowUs, rest));
  }
  failure.received = received;
  if (!whole) {
    if (line->LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
    if (failure.lineErrors != 0) return LineError();
    if (received == 0) return Fail(RequestFailure::kNoAnswer);
  }
  if (!whole || ModbusCrc(reply, received) != 0) {
    const bool ownRequest = !echo && !exception && HeardOwnRequest(received);
    failure.received = received;
    if (!whole && !ownRequest) return Fail(RequestFailure::kShortReply);
    // The line is out of step: drop whatever else is queued in both directions.
    line->Drain(Line::Drop::kBoth);
    // Bytes that the line's far end sent as it went are no garbled reply: a
    // device server that refuses a second client says so, and closes.
    if (line->LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
    return Fail(ownRequest ? RequestFailure::kUnexpectedEcho : RequestFailure::kCrcError);
  }
  if (!AnswersRequest()) {
    failure.replyAddress = reply[0];
    failure.replyFunction = reply[1];
    // The reply that was asked for may come right behind it: the next
    // request listens for the line's silence before it sends.
    lineUnknown = true;
    return Fail(RequestFailure::kStray);
  }
  if (exception) {
    failure.exceptionCode = reply[2];
    return Fail(RequestFailure::kException);
  }
  return true;
}

bool ModbusMaster::AnswersRequest() const {
  if (reply[0] != request[0]) return false;
  const uint8_t function = request[1];
  if (reply[1] == (function | modbus::kExceptionBit)) return true;
  if (reply[1] != function) return false;
  if (function == modbus::kReadHoldingRegisters || function == modbus::kReadInputRegisters) {
    // At most 125 registers: the count's high byte is 0.
    return reply[kByteCountAt] == uint8_t(2 * request[kCountLowAt]);
  }
  return std::memcmp(reply + kWordsAt, request + kWordsAt, kWordsSize) == 0;
}
