// SensorTable: the ten coefficients a0 ... a9 of the transmitter's
// linearisation polynomial T = a0 + a1 R + ... + a9 R^9 (temperature in °C
// from resistance in ohms). 40 bytes; holding registers 784-803 on the wire.
#pragma once

#include <bit>
#include <cstdint>

constexpr int kSensorTableSize = 10;

struct SensorTable {
  float a[kSensorTableSize];
};

// A single given by its IEEE-754 bit pattern.
constexpr float SingleFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr uint32_t BitsOfSingle(float value) { return std::bit_cast<uint32_t>(value); }
