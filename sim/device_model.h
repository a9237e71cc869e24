// DeviceModel: the simulated ZV3 transmitter behind its registers. Register
// contents and their validation, the unlock guard, the restart with its
// pending communication settings, and the measurement. No I/O: time comes
// in as a monotonic millisecond count.
//
// The guard: a correct unlock arms it; every request disarms it unless it
// is a guarded write made while armed (taken or refused for its values), so
// consecutive guarded writes after one unlock all go through.
//
// The communication registers take effect at the next restart: reads show
// a written value at once, the line keeps the active settings until then.
// At the restart only valid values become active (a value forced out of
// range by fault injection leaves that setting as it was).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/modbus_protocol.h"
#include "sim/device_settings.h"
#include "sim/first_order_lag.h"
#include "sim/measurement.h"
#include "transmitter/comm_settings.h"
#include "transmitter/register_map.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

// A guarded register written without the unlock sequence just before: the
// device could take the value but refuses to.
constexpr uint8_t kLockedException = modbus::kServerDeviceFailure;

struct WriteResult {
  uint8_t exception;  // modbus::kNoException when the write was carried out
  bool restart;       // the write was the restart command
};

class DeviceModel {
 public:
  DeviceModel(const DeviceSettings& settings, const SensorCatalogue& catalogue);
  DeviceModel(const DeviceModel&) = delete;
  DeviceModel& operator=(const DeviceModel&) = delete;

  // Register access for requests. Each returns an exception code, or
  // kNoException with the words read or the values stored.
  uint8_t ReadInputs(uint16_t first, uint16_t count, uint16_t* words, int64_t nowMs);
  uint8_t ReadHoldings(uint16_t first, uint16_t count, uint16_t* words) const;
  WriteResult WriteHoldings(uint16_t first, uint16_t count, const uint16_t* values, int64_t nowMs);
  // Called once for each request addressed to the transmitter, before it is
  // carried out: disarms the guard for all but a guarded write.
  void BeginRequest();

  bool Restarting(int64_t nowMs) const { return nowMs < restartEndMs; }
  const CommSettings& ActiveComm() const { return active; }
  // Whether requests to `slave` are this transmitter's.
  bool AnswersAt(uint8_t slave) const {
    return slave == active.address || (alsoAddress != 0 && slave == alsoAddress);
  }

  // Fault injection and control: no validation, no guard.
  // A configuration register (not unlock or restart) to any raw value.
  bool SetRaw(uint16_t reg, uint16_t value, int64_t nowMs);
  // Text of at most kMaxIdentityLength characters.
  bool SetIdentity(const std::string& text);
  void RestoreIdentity();
  // Within CatalogueTemperatures; false, and nothing changed, outside.
  bool SetTemperature(double temperature, int64_t nowMs);
  // The input filter's output jumps to the simulated temperature.
  void SettleFilter() { filter.Settle(temperature); }
  const SensorCatalogue& Catalogue() const { return catalogue; }
  float Temperature() const { return temperature; }
  // What the input filter gives as of the last measurement.
  double FilteredTemperature() const { return filter.Output(); }
  void SetBroken(bool broken) { sensorBroken = broken; }
  // The sensor follows `curve` from now on; absent: its family's.
  void SetCvd(const std::optional<CvdCurve>& curve) { cvd = curve; }
  // The measurement registers' contents at `nowMs`.
  Reading Measure(int64_t nowMs);

 private:
  void StoreIdentity(const std::string& text);
  void Restart(int64_t nowMs);
  void AdvanceFilter(int64_t nowMs);
  float Single(uint16_t reg) const;

  const SensorCatalogue& catalogue;
  const std::string baseIdentity;
  const uint32_t restartMs;
  const FirmwareCodes codes;
  uint16_t input[zv3::kInputSpan] = {};
  uint16_t holding[zv3::kHoldingSpan] = {};
  CommSettings active;
  uint8_t alsoAddress;
  bool armed = false;
  bool armedForRequest = false;
  int64_t restartEndMs = INT64_MIN;
  float temperature;
  bool sensorBroken = false;
  std::optional<CvdCurve> cvd;
  FirstOrderLag filter;
};

}  // namespace sim
