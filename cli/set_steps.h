// The write steps of zv3 set: the requests that write one setting, as the
// window tool's change handlers send them, and what became of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_setting.h"
#include "transmitter/transmitter.h"

// Why a step failed.
struct StepFailure {
  std::string error;
  bool mayHaveWritten = false;  // part of it may be in the transmitter
};

// What a step may use of the run of set.
struct StepContext {
  Transmitter& transmitter;
  const SensorCatalogue& catalogue;
  // Reaches the transmitter again after `restart` (named as the error
  // names it), at the settings the restart leaves it at; false with
  // `error` when it does not answer there.
  std::function<bool(const char* restart, std::string& error)> answersAfter;
  // The kind of line it is reached on, for the words of a failure.
  LineKind line = LineKind::kSerial;
  // What a matched sensor writes (--sensor cvd); null without one.
  const SensorSetting* matched = nullptr;
};

// Writes `value`; false with `failure`, whose error names the setting by
// `label` ("the filter write failed: ...").
using SetStep = bool (*)(StepContext& context, uint16_t value, const char* label,
                         StepFailure& failure);

// Unlock, write, restart; then the transmitter must answer again.
bool WriteWiring(StepContext& context, uint16_t wiring, const char* label, StepFailure& failure);
// Unlock, resistance range, coefficient table and code of the sensor at
// catalogue position `position`, or of the matched sensor.
bool WriteSensor(StepContext& context, uint16_t position, const char* label, StepFailure& failure);

// One register, by its write of the transmitter.
bool Written(bool confirmed, const StepContext& context, const char* label, StepFailure& failure);
template <bool (Transmitter::*Write)(uint16_t)>
bool WriteRegister(StepContext& context, uint16_t value, const char* label, StepFailure& failure) {
  return Written((context.transmitter.*Write)(value), context, label, failure);
}
