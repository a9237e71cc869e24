/*
 * Builds a unit's model and rebuilds it in place on replacement.
 */
#include "sim/unit.h"

namespace sim {

Unit::Unit(const DeviceSettings& settings, const SensorCatalogue& catalogue)
    : catalogue(catalogue), settings(settings) {
  model.emplace(settings, catalogue);
}

void Unit::Replace(uint32_t serialNumber) {
  settings.serialNumber = serialNumber;
  // Read before emplace destroys the old model.
  settings.comm = model->ActiveComm();
  model.emplace(settings, catalogue);
}

}  // namespace sim
