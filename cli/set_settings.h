// The settings that zv3 set changes, one row each, in the order in which
// it writes them: the window tool's order, the input (wiring, sensor,
// filter) before the communication settings (address, rate, parity),
// which take effect at the restart that the wiring change makes. The
// command line, the checks, the profile reader, the dry run, the report
// of a partly written set and the help all take a setting from its row.
//
// A value is what the setting's register holds (the wiring 0 for two
// wires); the sensor's is its catalogue position, or kMatchedSensor for a
// sensor's own curve, whose table SetOptions::matched holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/set_steps.h"
#include "readings/json_reader.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/step_requests.h"
#include "transmitter/transmitter_steps.h"

constexpr uint16_t kMatchedSensor = UINT16_MAX - 1;

struct SetSetting {
  const char* option;      // "wiring": --wiring
  const char* valueName;   // in --help: "--wiring 2|3|4"
  const char* label;       // "wiring": in reports, "wiring Třídrát"
  const char* profileKey;  // "wires": its member in the report of zv3 info --json
  // Of a communication setting: the register that stores it and the
  // setting in effect, which the register becomes at a restart. A
  // profile's communication settings count only with --with-comm. Null for
  // the input's settings.
  uint16_t CommRegisters::*stored;
  uint8_t CommSettings::*inEffect;
  // The option's text as the value; false with `why`.
  bool (*read)(const std::string& text, const SensorCatalogue& catalogue, uint16_t& value,
               std::string& why);
  // The profile's member as the value; false with `why`, which follows
  // "the profile's KEY ".
  bool (*fromProfile)(const JsonValue& member, const SensorCatalogue& catalogue, uint16_t& value,
                      std::string& why);
  // The value as reports show it: "Třídrát", "5 s", "38400", "invalid (9)".
  std::string (*text)(uint16_t value, const SensorCatalogue& catalogue);
  // What a read-back found; absent: not read.
  std::optional<uint16_t> (*readBack)(const ReadBackValues& values,
                                      const SensorCatalogue& catalogue);
  SetStep write;
  // The requests `write` sends, and whether it restarts the transmitter,
  // which must then answer again: how long the change keeps the line.
  std::span<const modbus::RequestShape> (*requests)();
  bool restarts;
  // The option's description in zv3 set --help.
  std::string (*help)(const SensorCatalogue& catalogue);

  bool IsComm() const { return stored != nullptr; }
};

// The table, in the order of writing.
std::span<const SetSetting> SetSettings();
// Its sensor's row.
const SetSetting& SensorRow();
// Its row's position in the table.
size_t PositionOf(const SetSetting& setting);

// "wiring Čtyřdrát", "filter 5 s": a change as reports name it.
std::string ChangeText(const SetSetting& setting, uint16_t value, const SensorCatalogue& catalogue);
