// Building Modbus RTU frames in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/modbus_crc.h"

using Bytes = std::vector<uint8_t>;

// The frame with its CRC appended, low byte first.
inline Bytes WithCrc(Bytes frame) {
  const uint16_t crc = ModbusCrc(frame.data(), frame.size());
  frame.push_back(uint8_t(crc & 0xFF));
  frame.push_back(uint8_t(crc >> 8));
  return frame;
}

// A normal reply to a read of `words`, with its CRC.
inline Bytes ReadReply(uint8_t slave, uint8_t function, const std::vector<uint16_t>& words) {
  Bytes frame = {slave, function, uint8_t(2 * words.size())};
  for (uint16_t word : words) {
    frame.push_back(uint8_t(word >> 8));
    frame.push_back(uint8_t(word & 0xFF));
  }
  return WithCrc(frame);
}

inline std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}
