// SensorCatalogue: the six sensor types, in the order of the main window's
// sensor list. Filled once by its constructor; entries never change.
#pragma once

#include <cstdint>

#include "runtime/owning_list.h"
#include "transmitter/sensor_type.h"

constexpr int kSensorTypeCount = 6;

class SensorCatalogue {
 public:
  SensorCatalogue();
  ~SensorCatalogue();
  SensorCatalogue(const SensorCatalogue&) = delete;
  SensorCatalogue& operator=(const SensorCatalogue&) = delete;

  // The entry at `position` 0-5; any other position is a programming error
  // (run-time error 213).
  const SensorType& At(int position) const { return *entries.At(position); }

  template <typename Action>  // void(const SensorType&)
  void ForEach(Action action) const {
    entries.ForEach([&](const SensorType* entry) { action(*entry); });
  }

  // The first entry with this code (the low byte of register 772) whose
  // table equals `table` value for value (+0 equals -0, a NaN equals
  // nothing); null when none does.
  const SensorType* FindByCodeAndTable(uint8_t code, const SensorTable& table) const;

 private:
  static constexpr size_t kCapacity = 10;
  OwningList<SensorType, kCapacity> entries;
};
