#include "transmitter/step_requests.h"

#include "transmitter/registers.h"

namespace {

using modbus::RequestShape;
constexpr uint8_t kRead = modbus::kReadHoldingRegisters;
constexpr uint8_t kReadInput = modbus::kReadInputRegisters;
constexpr uint8_t kWriteOne = modbus::kWriteSingleRegister;
constexpr uint8_t kWrite = modbus::kWriteMultipleRegisters;

constexpr RequestShape kUnlock = {kWrite, zv3::kUnlockCount};
constexpr RequestShape kSingleWrite = {kWriteOne, 1};

constexpr RequestShape kWiringChange[] = {kUnlock, kSingleWrite, kSingleWrite};
constexpr RequestShape kSensorChange[] = {
    kUnlock,
    {kWrite, zv3::kResistanceRangeCount},
    {kWrite, zv3::kSensorTableCount},
    kSingleWrite,
};
constexpr RequestShape kReadBack[] = {
    {kReadInput, 1},                        // firmware
    {kReadInput, zv3::kSerialNumberCount},  //
    {kRead, zv3::kCommSettingsCount},       //
    {kRead, zv3::kInputConfigCount},        // code, wiring
    {kRead, zv3::kSensorTableCount},        //
    {kRead, zv3::kResistanceRangeCount},    // of a table not in the catalogue
    {kRead, 1},                             // filter
    {kReadInput, zv3::kMeasurementCount},   //
};
constexpr RequestShape kUnlockAlone[] = {kUnlock};
constexpr RequestShape kIdentity[] = {{kReadInput, zv3::kIdentityCount}};
constexpr RequestShape kOneWrite[] = {kSingleWrite};

}  // namespace

std::span<const RequestShape> UnlockRequests() { return kUnlockAlone; }
std::span<const RequestShape> WiringChangeRequests() { return kWiringChange; }
std::span<const RequestShape> SensorChangeRequests() { return kSensorChange; }
std::span<const RequestShape> ReadBackRequests() { return kReadBack; }
std::span<const RequestShape> IdentityRequests() { return kIdentity; }
std::span<const RequestShape> SingleWriteRequests() { return kOneWrite; }

// Adds the exchange time of each request in microseconds; an empty span gives 0. For
// SensorChangeRequests that is four exchanges, of 2, 4, 20 and 1 registers.
int64_t LineTimeUs(std::span<const RequestShape> requests, uint32_t baudRate) {
  int64_t us = 0;
  for (const RequestShape& request : requests)
    us += modbus::ExchangeUs(baudRate, request);
  return us;
}
