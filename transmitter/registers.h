// The ZV3 transmitter's register map: register numbers (0-based protocol
// addresses), counts, and the ranges of the configuration values.
//
// Input registers are read with function code 4; holding registers are read
// with 3 and written with 6 (one) or 16 (several). A 32-bit quantity takes
// two registers, the lower-numbered one holding the low 16 bits.
#pragma once

#include <cstdint>

namespace zv3 {

// Input registers.
constexpr uint16_t kIdentityRegister = 0;  // 0-3: up to 8 characters, low byte first
constexpr uint16_t kIdentityCount = 4;
constexpr uint16_t kFirmwareRegister = 4;      // high byte major, low byte minor
constexpr uint16_t kSerialNumberRegister = 5;  // 5-6: 32-bit
constexpr uint16_t kSerialNumberCount = 2;
constexpr uint16_t kMeasurementRegister = 32;  // 32-33 temperature, 34-35 resistance (singles)
constexpr uint16_t kMeasurementCount = 4;

// Holding registers.
constexpr uint16_t kFilterRegister = 256;  // seconds
constexpr uint16_t kCommSettingsRegister = 512;
constexpr uint16_t kCommSettingsCount = 3;
constexpr uint16_t kAddressRegister = 512;
constexpr uint16_t kBaudIndexRegister = 513;
constexpr uint16_t kParityIndexRegister = 514;
constexpr uint16_t kResistanceRangeRegister = 768;  // 768-771: lower, upper (singles)
constexpr uint16_t kResistanceRangeCount = 4;
constexpr uint16_t kInputConfigRegister = 772;
constexpr uint16_t kInputConfigCount = 2;
constexpr uint16_t kSensorCodeRegister = 772;
constexpr uint16_t kWiringRegister = 773;       // 0 two-wire, 1 three-wire, 2 four-wire
constexpr uint16_t kSensorTableRegister = 784;  // 784-803: a0 ... a9 (singles)
constexpr uint16_t kSensorTableCount = 20;
constexpr uint16_t kUnlockRegister = 1028;  // 1028-1029
constexpr uint16_t kUnlockCount = 2;
constexpr uint16_t kRestartRegister = 1040;

// Ranges of the configuration values.
constexpr uint16_t kMaxFilterSeconds = 30;
constexpr uint16_t kWiringCount = 3;
// Wires, as command lines and profiles count them: register value 0 is two.
constexpr unsigned kFewestWires = 2;
constexpr unsigned kMostWires = kFewestWires + kWiringCount - 1;

// A single whose 32 bits are all set carries no value: an invalid
// temperature, or a sensor fault for the resistance.
constexpr uint32_t kNoValueBits = 0xFFFFFFFFu;

}  // namespace zv3
