// Request frames for tests of the simulated transmitter, with their CRC.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "link/modbus_master.h"
#include "tests/support/modbus_frames.h"

// Builds complete Modbus frames, both requests and replies, as byte vectors for tests. The
// builders start with the slave address and function, append each 16-bit field high byte first
// through PutWord, and call WithCrc last, since a byte added later would follow the CRC. Field
// values are not checked, so a test can also build a malformed frame.
inline void PutWord(Bytes& frame, uint16_t value) {
  frame.push_back(uint8_t(value >> 8));
  frame.push_back(uint8_t(value & 0xFF));
}

inline Bytes ReadRequest(uint8_t slave, uint8_t function, uint16_t first, uint16_t count) {
  Bytes frame = {slave, function};
  PutWord(frame, first);
  PutWord(frame, count);
  return WithCrc(frame);
}

inline Bytes ReadHolding(uint16_t first, uint16_t count, uint8_t slave = 1) {
  return ReadRequest(slave, modbus::kReadHoldingRegisters, first, count);
}

inline Bytes ReadInput(uint16_t first, uint16_t count, uint8_t slave = 1) {
  return ReadRequest(slave, modbus::kReadInputRegisters, first, count);
}

// The value goes where a read has its count, so ReadRequest lays out both.
inline Bytes WriteSingle(uint16_t reg, uint16_t value, uint8_t slave = 1) {
  return ReadRequest(slave, modbus::kWriteSingleRegister, reg, value);
}

// Function 16; `count` and `byteCount` as the words say unless given.
inline Bytes WriteMultiple(uint16_t first, const std::vector<uint16_t>& words, uint8_t slave = 1,
                           int count = -1, int byteCount = -1) {
  Bytes frame = {slave, modbus::kWriteMultipleRegisters};
  PutWord(frame, first);
  // A negative argument means not given, which leaves 0 free as a deliberate wrong count. Three
  // words give count 3 and byte count 6.
  PutWord(frame, uint16_t(count < 0 ? words.size() : size_t(count)));
  frame.push_back(uint8_t(byteCount < 0 ? 2 * words.size() : size_t(byteCount)));
  for (uint16_t word : words)
    PutWord(frame, word);
  return WithCrc(frame);
}

// The exception bit is set in the function asked for, so function 3 comes back as 0x83.
inline Bytes ExceptionReply(uint8_t slave, uint8_t function, uint8_t code) {
  return WithCrc({slave, uint8_t(function | modbus::kExceptionBit), code});
}

// The reply to function 16: address, function, first and count.
inline Bytes WriteMultipleReply(uint8_t slave, uint16_t first, uint16_t count) {
  Bytes frame = {slave, modbus::kWriteMultipleRegisters};
  PutWord(frame, first);
  PutWord(frame, count);
  return WithCrc(frame);
}

// Two registers per single, the low 16 bits first.
inline std::vector<uint16_t> SingleWords(const std::vector<float>& values) {
  std::vector<uint16_t> words;
  for (float value : values) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // 1.0f has the bits 0x3F800000, so it goes as 0x0000, then 0x3F80.
    words.push_back(uint16_t(bits & 0xFFFF));
    words.push_back(uint16_t(bits >> 16));
  }
  return words;
}
