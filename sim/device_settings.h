// How the simulated transmitter comes up: its identity and its configuration
// at power-on. The defaults are a transmitter set up as the tool would set
// it up, reachable with the tool's default communication settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/cvd_curve.h"
#include "transmitter/comm_settings.h"
#include "transmitter/firmware_codes.h"

namespace sim {

// Identity text: up to 8 characters in the identity registers.
constexpr size_t kMaxIdentityLength = 8;
constexpr uint16_t kDefaultFirmware = 0x0105;
constexpr uint32_t kDefaultSerialNumber = 23050017;
// Catalogue position of the start-up sensor: Pt 100 (3850).
constexpr int kDefaultSensorPosition = 0;
constexpr uint16_t kDefaultWiring = 1;  // three-wire
constexpr uint16_t kDefaultFilterSeconds = 2;
constexpr float kDefaultTemperature = 21.5f;
constexpr uint32_t kDefaultRestartMs = 300;

struct DeviceSettings {
  std::string identity = "ZV3";
  uint16_t firmware = kDefaultFirmware;
  uint32_t serialNumber = kDefaultSerialNumber;
  CommSettings comm = kDefaultCommSettings;
  // The catalogue entry whose code, resistance range and table the
  // transmitter holds at start.
  int sensorPosition = kDefaultSensorPosition;
  uint16_t wiring = kDefaultWiring;
  uint16_t filterSeconds = kDefaultFilterSeconds;
  float temperature = kDefaultTemperature;
  // A calibrated sensor's own curve in place of the family's; absent: the
  // family's.
  std::optional<CvdCurve> cvd;
  // How long a restart keeps the transmitter silent.
  uint32_t restartMs = kDefaultRestartMs;
  // A second address it answers at too, as a second transmitter with the
  // same registers on the line; 0: none.
  uint8_t alsoAddress = 0;
  // The unlock value and restart command its firmware expects.
  FirmwareCodes codes = kBuiltFirmwareCodes;
};

}  // namespace sim
