#include "link/modbus_master.h"

#include <cstring>

#include "link/modbus_crc.h"

namespace {

constexpr uint32_t kBinaryOnly = dcb_flags::kBinary;  // no parity check, no flow control
constexpr uint8_t kDataBits = 8;
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Read time-outs in ms: one character time (11 bits) per byte, rounded up,
// plus 300 bit times of slack and 100 ms for the transmitter to answer.
constexpr uint32_t kMsPerSecond = 1000;
constexpr uint32_t kSlackBits = 300;
constexpr uint32_t kAnswerDelayMs = 100;
constexpr uint32_t kWriteTimeoutMs = 100;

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

bool ModbusMaster::Open(const char* path) { return port.Open(path); }

void ModbusMaster::Close() {
  port.Purge(kPurgeAll);
  port.Close();
}

COMMTIMEOUTS ModbusMaster::TimeoutsFor(uint32_t baudRate) {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = modbus::kBitsPerCharacter * kMsPerSecond / baudRate + 1;
  timeouts.ReadTotalTimeoutConstant = kSlackBits * kMsPerSecond / baudRate + kAnswerDelayMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  return timeouts;
}

bool ModbusMaster::Configure(uint32_t baudRate, uint8_t parity) {
  if (baudRate == 0) return false;
  return Configure(baudRate, parity, TimeoutsFor(baudRate));
}

bool ModbusMaster::Configure(uint32_t baudRate, uint8_t parity, const COMMTIMEOUTS& timeouts) {
  if (baudRate == 0) return false;
  port.SetLineState(kBinaryOnly, baudRate, kDataBits, parity, ONESTOPBIT);
  port.SetTimeouts(timeouts);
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
  if (count > modbus::kMaxReadCount) return false;
  frame[0] = slave;
  frame[1] = function;
  PutWord(frame + 2, first);
  PutWord(frame + 4, count);
  SendFrame(6);
  if (!ReceiveReply(uint16_t(2 * count + modbus::kReplyHeaderSize))) return false;
  SwapWords(frame + 3, words, count);
  return true;
}

bool ModbusMaster::WriteSingleRegister(uint8_t slave, uint16_t reg, uint16_t value) {
  frame[0] = slave;
  frame[1] = modbus::kWriteSingleRegister;
  PutWord(frame + 2, reg);
  PutWord(frame + 4, value);
  SendFrame(6);
  return ReceiveReply(modbus::kWriteReplySize);
}

bool ModbusMaster::WriteMultipleRegisters(uint8_t slave, uint16_t first, uint16_t count,
                                          const uint16_t* words) {
  if (count > modbus::kMaxWriteCount) return false;
  frame[0] = slave;
  frame[1] = modbus::kWriteMultipleRegisters;
  PutWord(frame + 2, first);
  PutWord(frame + 4, count);
  frame[6] = uint8_t(2 * count);
  SwapWords(words, frame + 7, count);
  SendFrame(uint16_t(2 * count + 7));
  return ReceiveReply(modbus::kWriteReplySize);
}

void ModbusMaster::UpdateCrc(uint16_t count) { crc = ModbusCrc(frame, count); }

void ModbusMaster::SendFrame(uint16_t count) {
  UpdateCrc(count);
  frame[count] = Low(crc);  // the CRC travels low byte first
  frame[count + 1] = High(crc);
  // Whatever is still in the receive queue (a reply that came after its
  // time-out, line noise) belongs to no request of ours: without this a late
  // reply with a good CRC would be taken as the answer to this request.
  port.Purge(PURGE_RXCLEAR);
  port.Write(frame, uint32_t(count + modbus::kCrcSize));
}

bool ModbusMaster::ReceiveBytes(uint16_t& received, uint16_t remaining) {
  while (remaining > 0) {
    const uint32_t got = port.Read(frame + received, remaining);
    if (got == 0) break;
    received = uint16_t(received + got);
    remaining = uint16_t(remaining - got);
  }
  return remaining == 0;
}

bool ModbusMaster::ReceiveReply(uint16_t expected) {
  uint16_t received = 0;
  if (!ReceiveBytes(received, modbus::kReplyHeaderSize)) return false;

  // An exception reply is just the 5 bytes already read.
  const bool exception = (frame[1] & modbus::kExceptionBit) != 0;
  if (!exception && !ReceiveBytes(received, uint16_t(expected - modbus::kReplyHeaderSize))) {
    return false;
  }

  UpdateCrc(received);
  if (crc != 0) {
    // The line is out of step: drop whatever else is queued in both directions.
    port.Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
    return false;
  }
  return !exception;
}
