/*
 * Fills an owning list with one object for each sensor type and finds one again from the code and
 * coefficients read from a transmitter.
 */
#include "transmitter/sensor_catalogue.h"

// The order of these calls sets the positions: a 1000 ohm type sits three after its 100 ohm one.
// Their number must equal kSensorTypeCount.
SensorCatalogue::SensorCatalogue() {
  entries.Append(new Pt3850Sensor100);
  entries.Append(new Ni5000Sensor100);
  entries.Append(new Ni6180Sensor100);
  entries.Append(new Pt3850Sensor1000);
  entries.Append(new Ni5000Sensor1000);
  entries.Append(new Ni6180Sensor1000);
}

SensorCatalogue::~SensorCatalogue() = default;

const SensorType* SensorCatalogue::FindByCodeAndTable(uint8_t code,
                                                      const SensorTable& table) const {
  const SensorType* found = nullptr;
  entries.ForEach([&](const SensorType* entry) {
    // This return ends one visit, not the walk, so later entries must be passed over once one is
    // found. The code alone cannot decide: Pt 100 and Pt 1000 both have 6.
    if (found || entry->Code() != int32_t(code)) return;
    for (int k = 0; k < kSensorTableSize; ++k) {
      // As values: +0 equals -0, and a NaN equals nothing.
      if (!(entry->Table().a[k] == table.a[k])) return;
    }
    found = entry;
  });
  return found;
}
