// The request sequences that both the window tool and the command-line tool
// send to a transmitter, written once: the identity check, the read-back of
// every setting, and the guarded input changes in the order the transmitter
// requires (unlock first; restart after a wiring change).
#pragma once

#include <cstdint>
#include <optional>

#include "transmitter/sensor_catalogue.h"
#include "transmitter/sensor_setting.h"
#include "transmitter/transmitter.h"

constexpr char kZv3Identity[] = "ZV3";
// Time the transmitter is given after the restart that follows a wiring change.
constexpr unsigned kRestartPauseMs = 20;

// The identity text is "ZV3", byte for byte and whole.
bool IsZv3(const char* identity);

struct CommRegisters {
  uint16_t address, baudIndex, parityIndex;
};

struct Measurement {
  float temperature, resistance;
};

// What a read-back found: a value for every read that succeeded. For the
// sensor, `sensorTableRead` tells whether code and table were both read, and
// `sensor` is the catalogue entry they name (null: none does). The range is
// read only for a table that is no catalogue entry's: a matched sensor's,
// whose curve is fitted back from the table over that range.
struct ReadBackValues {
  std::optional<uint16_t> firmwareVersion;
  std::optional<uint32_t> serialNumber;
  std::optional<CommRegisters> comm;
  std::optional<uint16_t> sensorCode;
  std::optional<uint16_t> wiring;
  bool sensorTableRead = false;
  const SensorType* sensor = nullptr;
  std::optional<SensorTable> table;
  std::optional<ResistanceRange> range;
  std::optional<uint16_t> filter;
  std::optional<Measurement> measurement;
  // Why the first read that failed did.
  std::optional<RequestFailure> failure;
};

// Firmware, serial number, communication settings, input configuration,
// sensor table, filter and one measurement, in that order; a failed read
// does not stop the later ones.
ReadBackValues ReadBack(Transmitter& transmitter, const SensorCatalogue& catalogue);

std::optional<Measurement> ReadMeasurement(Transmitter& transmitter);

// Which request of a change the transmitter refused first, if any.
enum class RefusedStep { kNone, kUnlock, kWiring, kRange, kTable, kCode };
const char* RefusedStepName(RefusedStep step);

// Unlock, the wiring write, the restart and the pause; each only after the
// one before it succeeded. The restart is not confirmed by a transmitter
// that restarts at once, so it counts as done. `why`, when given, gets the
// failure of the refused request.
RefusedStep ChangeWiring(Transmitter& transmitter, uint16_t wiring, RequestFailure* why = nullptr);

// The resistances of a sensor type at the ends of its range, as written.
ResistanceRange RangeOf(const SensorType& sensor);
// What a change to a catalogue type writes.
SensorSetting SettingOf(const SensorType& sensor);

// Unlock; when it succeeded, the resistance range, the coefficient table and
// the sensor code, all three whatever the ones before them answered. No
// restart.
RefusedStep ChangeSensor(Transmitter& transmitter, const SensorSetting& setting,
                         RequestFailure* why = nullptr);
RefusedStep ChangeSensor(Transmitter& transmitter, const SensorType& sensor,
                         RequestFailure* why = nullptr);
