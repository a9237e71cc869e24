// Unit: one simulated transmitter on the line, its registers and state
// (the DeviceModel) with the faults of its own answers. A unit may be
// replaced by another transmitter fresh from start-up, as when a device is
// swapped on a running bus.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/device_model.h"
#include "sim/device_settings.h"
#include "sim/faults.h"
#include "sim/request_handler.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

class Unit {
 public:
  Unit(const DeviceSettings& settings, const SensorCatalogue& catalogue);
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // The same object across Replace: references taken before stay good.
  DeviceModel& Model() { return *model; }
  const DeviceModel& Model() const { return *model; }
  // Its active address, as the line reaches it.
  uint8_t Address() const { return model->ActiveComm().address; }
  bool AnswersAt(uint8_t slave) const { return model->AnswersAt(slave); }

  Outcome Handle(const uint8_t* bytes, size_t size, int64_t nowMs) {
    return RequestHandler(*model, faults).Handle(bytes, size, nowMs);
  }

  // Another transmitter, as it comes up but with `serialNumber`, takes its
  // place at its active communication settings; the faults, which belong
  // to its place on the line, stay.
  void Replace(uint32_t serialNumber);

  Faults faults;

 private:
  const SensorCatalogue& catalogue;
  DeviceSettings settings;
  std::optional<DeviceModel> model;
};

}  // namespace sim
