#include "transmitter/transmitter_steps.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
constexpr uint16_t kLowByte = 0xFF;
}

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
  uint16_t word;
  if (transmitter.ReadFirmwareVersion(word)) values.firmwareVersion = word;
  uint32_t serial;
  if (transmitter.ReadSerialNumber(serial)) values.serialNumber = serial;
  CommRegisters comm;
  if (transmitter.ReadCommSettings(comm.address, comm.baudIndex, comm.parityIndex)) {
    values.comm = comm;
  }
  uint16_t code, wiring;
  if (transmitter.ReadInputConfig(code, wiring)) {
    values.sensorCode = code;
    values.wiring = wiring;
    SensorTable table;
    if (transmitter.ReadSensorTable(table)) {
      values.sensorTableRead = true;
      // Only the low byte of the code takes part in the search.
      values.sensor = catalogue.FindByCodeAndTable(uint8_t(code & kLowByte), table);
    }
  }
  if (transmitter.ReadFilter(word)) values.filter = word;
  values.measurement = ReadMeasurement(transmitter);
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
  return "?";
}

RefusedStep ChangeWiring(Transmitter& transmitter, uint16_t wiring) {
  if (!transmitter.Unlock()) return RefusedStep::kUnlock;
  if (!transmitter.WriteWiring(wiring)) return RefusedStep::kWiring;
  // A transmitter that restarts before it answers leaves the restart
  // unconfirmed: that is no refusal.
  transmitter.Restart();
  std::this_thread::sleep_for(std::chrono::milliseconds(kRestartPauseMs));
  return RefusedStep::kNone;
}

ResistanceRange RangeOf(const SensorType& sensor) {
  return {sensor.ResistanceAt(float(sensor.MinTemp())),
          sensor.ResistanceAt(float(sensor.MaxTemp()))};
}

RefusedStep ChangeSensor(Transmitter& transmitter, const SensorType& sensor) {
  if (!transmitter.Unlock()) return RefusedStep::kUnlock;
  const ResistanceRange range = RangeOf(sensor);
  RefusedStep refused = RefusedStep::kNone;
  if (!transmitter.WriteResistanceRange(range.lower, range.upper)) refused = RefusedStep::kRange;
  if (!transmitter.WriteSensorTable(sensor.Table()) && refused == RefusedStep::kNone) {
    refused = RefusedStep::kTable;
  }
  if (!transmitter.WriteSensorCode(uint16_t(sensor.Code())) && refused == RefusedStep::kNone) {
    refused = RefusedStep::kCode;
  }
  return refused;
}
