// Character and silence times of a Modbus serial line at a given rate.
#pragma once

#include <algorithm>
#include <cstdint>

#include "link/modbus_master.h"
#include "runtime/time_units.h"

namespace sim {

constexpr int64_t kBitsPerCharacter = modbus::kBitsPerCharacter;
// A terminal or a USB adapter hands over bytes in bursts a few ms apart:
// only a longer silence ends a frame whose length is not known.
constexpr int64_t kMinResyncGapUs = 20000;

constexpr int64_t CharacterUs(uint32_t baudRate) {
  return kBitsPerCharacter * kUsPerSecond / baudRate;
}

using modbus::SilentIntervalUs;

constexpr int64_t ResyncGapUs(uint32_t baudRate) {
  return std::max(SilentIntervalUs(baudRate), kMinResyncGapUs);
}

}  // namespace sim
