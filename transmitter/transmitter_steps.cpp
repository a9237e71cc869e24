#include "transmitter/transmitter_steps.h"

#include <cstring>

#include "runtime/time_units.h"

namespace {
constexpr uint16_t kLowByte = 0xFF;
}

// Takes the result of ReadIdentity directly, null included. A longer text such as "ZV30" does not
// match.
bool IsZv3(const char* identity) {
  return identity != nullptr && std::strcmp(identity, kZv3Identity) == 0;
}

std::optional<Measurement> ReadMeasurement(Transmitter& transmitter) {
  Measurement measurement;
  if (!transmitter.ReadMeasurement(measurement.temperature, measurement.resistance)) return {};
  return measurement;
}

ReadBackValues ReadBack(Transmitter& transmitter, const SensorCatalogue& catalogue) {
  ReadBackValues values;
  // Keeps why the first read failed.
  auto read = [&](bool ok) {
    if (!ok && !values.failure) values.failure = transmitter.LastFailure();
    return ok;
  };
  uint16_t word;
  if (read(transmitter.ReadFirmwareVersion(word))) values.firmwareVersion = word;
  uint32_t serial;
  if (read(transmitter.ReadSerialNumber(serial))) values.serialNumber = serial;
  CommRegisters comm;
  if (read(transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex))) {
    values.comm = comm;
  }
  uint16_t code, wiring;
  if (read(transmitter.ReadInputConfig(code, wiring))) {
    values.sensorCode = code;
    values.wiring = wiring;
    SensorTable table;
    if (read(transmitter.ReadSensorTable(table))) {
      values.sensorTableRead = true;
      values.table = table;
      // Only the low byte of the code takes part in the search.
      values.sensor = catalogue.FindByCodeAndTable(uint8_t(code & kLowByte), table);
      ResistanceRange range;
      if (values.sensor == nullptr &&
          read(transmitter.ReadResistanceRange(range.lower, range.upper))) {
        values.range = range;
      }
    }
  }
  if (read(transmitter.ReadFilter(word))) values.filter = word;
  values.measurement = ReadMeasurement(transmitter);
  read(values.measurement.has_value());
  return values;
}

const char* RefusedStepName(RefusedStep step) {
  switch (step) {
    case RefusedStep::kNone: return "nothing";
    case RefusedStep::kUnlock: return "unlock";
    case RefusedStep::kWiring: return "wiring";
    case RefusedStep::kRange: return "resistance range";
    case RefusedStep::kTable: return "sensor table";
    case RefusedStep::kCode: return "sensor code";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

namespace {

// The refused step, and why the transmitter refused it.
RefusedStep Refused(RefusedStep step, const Transmitter& transmitter, RequestFailure* why) {
  // `why` is written only on a refusal, so on success the caller's object keeps its old content.
  if (why != nullptr) *why = transmitter.LastFailure();
  return step;
}

}  // namespace

RefusedStep ChangeWiring(Transmitter& transmitter, uint16_t wiring, RequestFailure* why) {
  if (!transmitter.Unlock()) return Refused(RefusedStep::kUnlock, transmitter, why);
  if (!transmitter.WriteWiring(wiring)) return Refused(RefusedStep::kWiring, transmitter, why);
  // A transmitter that restarts before it answers leaves the restart
  // unconfirmed: that is no refusal.
  transmitter.Restart();
  // On the line's clock: a bare Sleep ends on the system tick.
  transmitter.PauseUs(int64_t(kRestartPauseMs) * kUsPerMs);
  return RefusedStep::kNone;
}

// `lower` is the resistance at MinTemp and `upper` the one at MaxTemp; the two are not compared or
// swapped.
ResistanceRange RangeOf(const SensorType& sensor) {
  return {sensor.ResistanceAt(float(sensor.MinTemp())),
          sensor.ResistanceAt(float(sensor.MaxTemp()))};
}

SensorSetting SettingOf(const SensorType& sensor) {
  return {RangeOf(sensor), sensor.Table(), uint16_t(sensor.Code())};
}

RefusedStep ChangeSensor(Transmitter& transmitter, const SensorSetting& setting,
                         RequestFailure* why) {
  if (!transmitter.Unlock()) return Refused(RefusedStep::kUnlock, transmitter, why);
  RefusedStep refused = RefusedStep::kNone;
  auto write = [&](bool ok, RefusedStep step) {
    if (!ok && refused == RefusedStep::kNone) refused = Refused(step, transmitter, why);
  };
  write(transmitter.WriteResistanceRange(setting.range.lower, setting.range.upper),
        RefusedStep::kRange);
  write(transmitter.WriteSensorTable(setting.table), RefusedStep::kTable);
  write(transmitter.WriteSensorCode(setting.code), RefusedStep::kCode);
  return refused;
}

RefusedStep ChangeSensor(Transmitter& transmitter, const SensorType& sensor, RequestFailure* why) {
  return ChangeSensor(transmitter, SettingOf(sensor), why);
}
