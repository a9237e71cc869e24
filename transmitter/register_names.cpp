/*
 * Names a register by a linear search for the table entry of its kind whose range covers the
 * number.
 */
#include "transmitter/register_names.h"

#include "transmitter/registers.h"

namespace zv3 {

namespace {

// Ranges of one kind do not overlap, so the order of the entries does not affect a lookup. Blocks
// that hold several values are split here: the measurement registers 32-35 become temperature
// (32-33) and resistance (34-35).
constexpr RegisterName kNames[] = {
    {RegisterKind::kInput, kIdentityRegister, kIdentityCount, "identity"},
    {RegisterKind::kInput, kFirmwareRegister, 1, "firmware version"},
    {RegisterKind::kInput, kSerialNumberRegister, kSerialNumberCount, "serial number"},
    {RegisterKind::kInput, kMeasurementRegister, 2, "temperature"},
    {RegisterKind::kInput, kMeasurementRegister + 2, 2, "resistance"},
    {RegisterKind::kHolding, kFilterRegister, 1, "filter"},
    {RegisterKind::kHolding, kAddressRegister, 1, "address"},
    {RegisterKind::kHolding, kBaudIndexRegister, 1, "baud index"},
    {RegisterKind::kHolding, kParityIndexRegister, 1, "parity index"},
    {RegisterKind::kHolding, kResistanceRangeRegister, 2, "lower resistance"},
    {RegisterKind::kHolding, kResistanceRangeRegister + 2, 2, "upper resistance"},
    {RegisterKind::kHolding, kSensorCodeRegister, 1, "sensor code"},
    {RegisterKind::kHolding, kWiringRegister, 1, "wiring"},
    {RegisterKind::kHolding, kSensorTableRegister, kSensorTableCount, "sensor table"},
    {RegisterKind::kHolding, kUnlockRegister, kUnlockCount, "unlock"},
    {RegisterKind::kHolding, kRestartRegister, 1, "restart"},
};

}  // namespace

// The result points into the static table, so it stays valid and is not the caller's to delete.
const RegisterName* NameOfRegister(RegisterKind kind, uint16_t reg) {
  for (const RegisterName& entry : kNames) {
    // The end is exclusive: the sensor table starts at 784 with 20 registers, so 803 belongs to it
    // and 804 does not.
    if (entry.kind == kind && reg >= entry.first && reg < entry.first + entry.count) return &entry;
  }
  return nullptr;
}

}  // namespace zv3
