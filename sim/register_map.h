// Which registers the transmitter has, of which kind, and which of them
// are guarded by the unlock sequence. Built from the register numbers of
// transmitter/registers.h.
#pragma once

#include <cstdint>

#include "transmitter/registers.h"

namespace sim {

struct RegisterBlock {
  uint16_t first;
  uint16_t count;
  bool Contains(uint32_t reg) const { return reg >= first && reg < uint32_t(first) + count; }
};

constexpr RegisterBlock kInputBlocks[] = {
    {zv3::kIdentityRegister, zv3::kIdentityCount},
    {zv3::kFirmwareRegister, 1},
    {zv3::kSerialNumberRegister, zv3::kSerialNumberCount},
    {zv3::kMeasurementRegister, zv3::kMeasurementCount},
};

constexpr RegisterBlock kHoldingBlocks[] = {
    {zv3::kFilterRegister, 1},
    {zv3::kCommSettingsRegister, zv3::kCommSettingsCount},
    {zv3::kResistanceRangeRegister, zv3::kResistanceRangeCount},
    {zv3::kInputConfigRegister, zv3::kInputConfigCount},
    {zv3::kSensorTableRegister, zv3::kSensorTableCount},
    {zv3::kUnlockRegister, zv3::kUnlockCount},
    {zv3::kRestartRegister, 1},
};

// Written only right after the unlock sequence.
constexpr RegisterBlock kGuardedBlocks[] = {
    {zv3::kResistanceRangeRegister, zv3::kResistanceRangeCount},
    {zv3::kInputConfigRegister, zv3::kInputConfigCount},
    {zv3::kSensorTableRegister, zv3::kSensorTableCount},
};

// Commands rather than values: they read as 0.
constexpr RegisterBlock kCommandBlocks[] = {
    {zv3::kUnlockRegister, zv3::kUnlockCount},
    {zv3::kRestartRegister, 1},
};

// One past the highest register of each kind: the size of its store.
constexpr uint32_t kInputSpan = zv3::kMeasurementRegister + zv3::kMeasurementCount;
constexpr uint32_t kHoldingSpan = zv3::kRestartRegister + 1;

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

}  // namespace sim
