// 32-bit quantities in two registers, the lower-numbered one holding the
// low 16 bits; singles travel as their bit patterns.
#pragma once

#include <cstdint>

#include "transmitter/sensor_table.h"

namespace sim {

inline uint32_t JoinWords(const uint16_t* words) { return uint32_t(words[1]) << 16 | words[0]; }

inline void SplitWords(uint32_t value, uint16_t* words) {
  words[0] = uint16_t(value & 0xFFFF);
  words[1] = uint16_t(value >> 16);
}

inline float JoinSingle(const uint16_t* words) { return SingleFromBits(JoinWords(words)); }
inline void SplitSingle(float value, uint16_t* words) { SplitWords(BitsOfSingle(value), words); }

}  // namespace sim
