// Bus: the transmitters on one RS-485 line. Every unit hears every frame;
// the unit at the frame's address answers it, and a frame that addresses
// no unit is answered by none. A frame the line merged with the one before
// it (it began within t3.5 of it) reaches no unit whole, so none carries
// it out or answers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "sim/device_settings.h"
#include "sim/request_handler.h"
#include "sim/unit.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

class Bus {
 public:
  // `count` units at consecutive addresses from the first's, with serial
  // numbers counting up from its; only the first answers at its
  // alsoAddress too.
  Bus(const DeviceSettings& first, size_t count, const SensorCatalogue& catalogue);

  size_t Size() const { return units.size(); }
  Unit& operator[](size_t index) { return units[index]; }
  const Unit& operator[](size_t index) const { return units[index]; }
  // The unit that answers at `address`; null when none does.
  Unit* At(uint8_t address);

  // One frame from the line. The outcome names the unit it addressed.
  Outcome Handle(const uint8_t* bytes, size_t size, int64_t nowMs, bool merged = false);

 private:
  std::deque<Unit> units;  // a deque: units stay where they are as more are made
};

}  // namespace sim
