// The write steps of zv3 set: the requests that write one setting, as the
// window tool's change handlers send them, and what became of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"

struct StepResult {
  std::optional<std::string> error;  // none: made
  bool mayHaveWritten = false;       // with an error: part of it may be in the transmitter
};

// What a step may use of the run of set.
struct StepContext {
  Transmitter& transmitter;
  const SensorCatalogue& catalogue;
  // Reaches the transmitter again after `restart` (named as the error
  // names it), at the settings the restart leaves it at; the error when it
  // does not answer there.
  std::function<std::optional<std::string>(const char* restart)> answersAfter;
};

// Writes `value`; `label` names the setting in the error ("the filter
// write failed: ...").
using SetStep = StepResult (*)(StepContext& context, uint16_t value, const char* label);

// Unlock, write, restart; then the transmitter must answer again.
StepResult WriteWiring(StepContext& context, uint16_t wiring, const char* label);
// Unlock, resistance range, coefficient table and code of the sensor at
// catalogue position `position`.
StepResult WriteSensor(StepContext& context, uint16_t position, const char* label);

// One register, by its write of the transmitter.
StepResult Written(bool confirmed, const Transmitter& transmitter, const char* label);
template <bool (Transmitter::*Write)(uint16_t)>
StepResult WriteRegister(StepContext& context, uint16_t value, const char* label) {
  return Written((context.transmitter.*Write)(value), context.transmitter, label);
}
