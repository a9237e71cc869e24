// CRC-16/MODBUS: start at FFFF, reflected polynomial A001, no final XOR.
// On the wire the low byte goes first. Run over a whole frame including its
// two CRC bytes, the result is 0 exactly when the frame is intact.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kModbusCrcInit = 0xFFFF;
constexpr uint16_t kModbusCrcPolynomial = 0xA001;

constexpr uint16_t ModbusCrc(const uint8_t* bytes, size_t count, uint16_t crc = kModbusCrcInit) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? uint16_t((crc >> 1) ^ kModbusCrcPolynomial) : uint16_t(crc >> 1);
    }
  }
  return crc;
}
