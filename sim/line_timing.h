// Character and silence times of a Modbus serial line at a given rate.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sim {

constexpr int64_t kUsPerSecond = 1000000;
// Start bit, 8 data bits, parity or second stop bit, stop bit.
constexpr int64_t kBitsPerCharacter = 11;
// Above this rate the silent interval is fixed rather than 3.5 characters.
constexpr uint32_t kFixedSilenceAboveBaud = 19200;
constexpr int64_t kFixedSilenceUs = 1750;
// A terminal or a USB adapter hands over bytes in bursts a few ms apart:
// only a longer silence ends a frame whose length is not known.
constexpr int64_t kMinResyncGapUs = 20000;

constexpr int64_t CharacterUs(uint32_t baudRate) {
  return kBitsPerCharacter * kUsPerSecond / baudRate;
}

// t3.5: the silence that separates frames.
constexpr int64_t SilentIntervalUs(uint32_t baudRate) {
  if (baudRate > kFixedSilenceAboveBaud) return kFixedSilenceUs;
  return 7 * kBitsPerCharacter * kUsPerSecond / (2 * baudRate);
}

constexpr int64_t ResyncGapUs(uint32_t baudRate) {
  return std::max(SilentIntervalUs(baudRate), kMinResyncGapUs);
}

}  // namespace sim
