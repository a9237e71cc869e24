#include "link/modbus_master.h"

#include <algorithm>
#include <cstring>

#include "link/modbus_crc.h"
#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

namespace {

constexpr uint32_t kBinaryOnly = dcb_flags::kBinary;  // no parity check, no flow control
constexpr uint8_t kDataBits = 8;
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// A write: one character time per byte, rounded up, plus this.
constexpr uint32_t kWriteTimeoutMs = 100;
constexpr int64_t kNoDeadline = INT64_MAX;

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

ModbusMaster::ModbusMaster() : frame(), crc(0) {}

ModbusMaster::~ModbusMaster() = default;

bool ModbusMaster::Open(const char* path) {
  baudRate = 0;
  portTimeouts = COMMTIMEOUTS();
  return port.Open(path);
}

void ModbusMaster::Close() {
  port.Purge(kPurgeAll);
  port.Close();
}

COMMTIMEOUTS ModbusMaster::TimeoutsFor(uint32_t baudRate) {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = modbus::kBitsPerCharacter * kMsPerSecond / baudRate + 1;
  timeouts.ReadTotalTimeoutConstant =
      modbus::kAnswerSlackBits * kMsPerSecond / baudRate + modbus::kAnswerDelayMs;
  timeouts.WriteTotalTimeoutMultiplier = modbus::CharacterMs(baudRate);
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  return timeouts;
}

bool ModbusMaster::Configure(uint32_t baudRate, uint8_t parity) {
  if (baudRate == 0) return false;
  return Configure(baudRate, parity, TimeoutsFor(baudRate));
}

bool ModbusMaster::Configure(uint32_t rate, uint8_t parity, const COMMTIMEOUTS& newTimeouts) {
  if (rate == 0) return false;
  port.SetLineState(kBinaryOnly, rate, kDataBits, parity, ONESTOPBIT);
  port.SetTimeouts(newTimeouts);
  baudRate = rate;
  timeouts = portTimeouts = newTimeouts;
  return true;
}

bool ModbusMaster::Fail(RequestFailure::Kind kind) {
  failure.kind = kind;
  return false;
}

bool ModbusMaster::Begin(uint8_t function, uint16_t reg, uint16_t count, uint16_t maxCount) {
  failure = RequestFailure();
  failure.function = function;
  failure.reg = reg;
  if (count > maxCount) return Fail(RequestFailure::kRefused);
  if (!port.IsOpen() && !dryRun) return Fail(RequestFailure::kPortClosed);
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
  frame[0] = slave;
  frame[1] = function;
  PutWord(frame + 2, first);
  PutWord(frame + 4, count);
  if (!SendFrame(6)) return false;
  if (!ReceiveReply(uint16_t(2 * count + modbus::kReplyHeaderSize))) return false;
  SwapWords(frame + 3, words, count);
  return true;
}

bool ModbusMaster::WriteSingleRegister(uint8_t slave, uint16_t reg, uint16_t value) {
  if (!Begin(modbus::kWriteSingleRegister, reg, 1, 1)) return false;
  frame[0] = slave;
  frame[1] = modbus::kWriteSingleRegister;
  PutWord(frame + 2, reg);
  PutWord(frame + 4, value);
  return SendFrame(6) && ReceiveReply(modbus::kWriteReplySize);
}

bool ModbusMaster::WriteMultipleRegisters(uint8_t slave, uint16_t first, uint16_t count,
                                          const uint16_t* words) {
  if (!Begin(modbus::kWriteMultipleRegisters, first, count, modbus::kMaxWriteCount)) return false;
  frame[0] = slave;
  frame[1] = modbus::kWriteMultipleRegisters;
  PutWord(frame + 2, first);
  PutWord(frame + 4, count);
  frame[6] = uint8_t(2 * count);
  SwapWords(words, frame + 7, count);
  return SendFrame(uint16_t(2 * count + 7)) && ReceiveReply(modbus::kWriteReplySize);
}

void ModbusMaster::UpdateCrc(uint16_t count) { crc = ModbusCrc(frame, count); }

bool ModbusMaster::SendFrame(uint16_t count) {
  UpdateCrc(count);
  frame[count] = Low(crc);  // the CRC travels low byte first
  frame[count + 1] = High(crc);
  const uint32_t size = uint32_t(count + modbus::kCrcSize);
  if (dryRun) {
    dryRun(frame, uint16_t(size));
    return true;
  }
  // Whatever is still in the receive queue (a reply that came after its
  // time-out, line noise) belongs to no request of ours: without this a late
  // reply with a good CRC would be taken as the answer to this request.
  port.Purge(PURGE_RXCLEAR);
  const int64_t startUs = MonotonicUs();
  const uint32_t written = port.Write(frame, size);
  const int64_t wireUs = baudRate == 0 ? 0 : modbus::WireUs(baudRate, size);
  sentUs = std::max(MonotonicUs(), startUs + wireUs);
  if (port.LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
  if (written < size) return Fail(RequestFailure::kNotSent);
  return true;
}

int64_t ModbusMaster::PhaseDeadlineUs(int64_t fromUs, uint16_t count) const {
  if (baudRate == 0) return kNoDeadline;
  return fromUs + (int64_t(timeouts.ReadTotalTimeoutMultiplier) * count +
                   timeouts.ReadTotalTimeoutConstant) *
                      kUsPerMs;
}

void ModbusMaster::LimitReadTo(uint32_t ms) {
  COMMTIMEOUTS wanted = timeouts;
  wanted.ReadTotalTimeoutMultiplier = 0;
  wanted.ReadTotalTimeoutConstant = ms;
  if (std::memcmp(&wanted, &portTimeouts, sizeof wanted) == 0) return;
  port.SetTimeouts(wanted);
  portTimeouts = wanted;
}

bool ModbusMaster::ReceiveBytes(uint16_t& received, uint16_t remaining, int64_t deadlineUs) {
  while (remaining > 0) {
    if (deadlineUs != kNoDeadline) {
      const int64_t leftUs = deadlineUs - MonotonicUs();
      if (leftUs <= 0) break;
      // Each read waits only for what is left of the phase, so that bytes
      // dribbling in one by one cannot stretch it.
      LimitReadTo(uint32_t((leftUs + kUsPerMs - 1) / kUsPerMs));
    }
    const uint32_t got = port.Read(frame + received, remaining);
    if (got == 0) break;
    received = uint16_t(received + got);
    remaining = uint16_t(remaining - got);
  }
  return remaining == 0;
}

bool ModbusMaster::ReceiveReply(uint16_t expected) {
  if (dryRun) {
    // Registers all 0 after the header of a read; a write is confirmed.
    std::memset(frame + modbus::kReplyHeaderSize - 2, 0, expected - modbus::kReplyHeaderSize + 2);
    return true;
  }
  uint16_t received = 0;
  const bool header = ReceiveBytes(received, modbus::kReplyHeaderSize,
                                   PhaseDeadlineUs(sentUs, modbus::kReplyHeaderSize));

  // An exception reply is just the 5 bytes already read.
  const bool exception = header && (frame[1] & modbus::kExceptionBit) != 0;
  bool whole = header;
  if (header && !exception) {
    const uint16_t rest = uint16_t(expected - modbus::kReplyHeaderSize);
    whole = ReceiveBytes(received, rest, PhaseDeadlineUs(MonotonicUs(), rest));
  }
  failure.received = received;
  if (!whole) {
    if (port.LastError().kind == PortError::kGone) return Fail(RequestFailure::kPortGone);
    return Fail(received == 0 ? RequestFailure::kNoAnswer : RequestFailure::kShortReply);
  }

  UpdateCrc(received);
  if (crc != 0) {
    // The line is out of step: drop whatever else is queued in both directions.
    port.Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
    return Fail(RequestFailure::kCrcError);
  }
  if (exception) {
    failure.exceptionCode = frame[2];
    return Fail(RequestFailure::kException);
  }
  return true;
}
