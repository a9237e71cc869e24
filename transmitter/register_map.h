// Which registers the transmitter has, of which kind, and which of them
// are guarded by the unlock sequence. Built from the register numbers of
// transmitter/registers.h; the simulator serves this map, and zv3 checks
// raw writes against it.
#pragma once

#include <cstdint>

#include "transmitter/registers.h"

namespace zv3 {

struct RegisterBlock {
  uint16_t first;
  uint16_t count;
  bool Contains(uint32_t reg) const { return reg >= first && reg < uint32_t(first) + count; }
};

constexpr RegisterBlock kInputBlocks[] = {
    {kIdentityRegister, kIdentityCount},
    {kFirmwareRegister, 1},
    {kSerialNumberRegister, kSerialNumberCount},
    {kMeasurementRegister, kMeasurementCount},
};

constexpr RegisterBlock kHoldingBlocks[] = {
    {kFilterRegister, 1},
    {kCommSettingsRegister, kCommSettingsCount},
    {kResistanceRangeRegister, kResistanceRangeCount},
    {kInputConfigRegister, kInputConfigCount},
    {kSensorTableRegister, kSensorTableCount},
    {kUnlockRegister, kUnlockCount},
    {kRestartRegister, 1},
};

// Written only right after the unlock sequence.
constexpr RegisterBlock kGuardedBlocks[] = {
    {kResistanceRangeRegister, kResistanceRangeCount},
    {kInputConfigRegister, kInputConfigCount},
    {kSensorTableRegister, kSensorTableCount},
};

// Commands rather than values: they read as 0.
constexpr RegisterBlock kCommandBlocks[] = {
    {kUnlockRegister, kUnlockCount},
    {kRestartRegister, 1},
};

// One past the highest register of each kind: the size of its store.
constexpr uint32_t kInputSpan = kMeasurementRegister + kMeasurementCount;
constexpr uint32_t kHoldingSpan = kRestartRegister + 1;

template <size_t N>
bool InBlocks(const RegisterBlock (&blocks)[N], uint32_t reg) {
  for (const RegisterBlock& block : blocks) {
    if (block.Contains(reg)) return true;
  }
  return false;
}

// Every register of first ... first + count - 1 is in `blocks`.
template <size_t N>
bool AllInBlocks(const RegisterBlock (&blocks)[N], uint32_t first, uint32_t count) {
  for (uint32_t reg = first; reg < first + count; ++reg) {
    if (!InBlocks(blocks, reg)) return false;
  }
  return true;
}

// Some register of first ... first + count - 1 is in `blocks`.
template <size_t N>
bool AnyInBlocks(const RegisterBlock (&blocks)[N], uint32_t first, uint32_t count) {
  for (uint32_t reg = first; reg < first + count; ++reg) {
    if (InBlocks(blocks, reg)) return true;
  }
  return false;
}

}  // namespace zv3
