/*
 * Keeps the transmitter's state in two register arrays and answers reads and writes from them.
 * BeginRequest must run before WriteHoldings, which looks at the guard state it set aside and
 * checks addresses, guard and values before storing anything. Measure takes the sensor code, range
 * and table back out of the holding registers, so a write to them shows in the next reading. The
 * filter moves only when a call brings it a time, so whatever changes its input or time constant
 * advances it first.
 */
#include "sim/device_model.h"

#include <algorithm>
#include <cstring>

#include "sim/register_words.h"

namespace sim {

namespace {

bool KnownSensorCode(const SensorCatalogue& catalogue, uint16_t code) {
  bool known = false;
  catalogue.ForEach([&](const SensorType& type) { known = known || type.Code() == code; });
  return known;
}

// Whether `value` may be written to `reg` (the unlock pair aside).
bool ValidValue(const SensorCatalogue& catalogue, const FirmwareCodes& codes, uint16_t reg,
                uint16_t value) {
  switch (reg) {
    case zv3::kFilterRegister: return value <= zv3::kMaxFilterSeconds;
    case zv3::kAddressRegister: return value >= kMinSlaveAddress && value <= kMaxSlaveAddress;
    case zv3::kBaudIndexRegister: return value < kBaudIndexCount;
    case zv3::kParityIndexRegister: return value < kParityIndexCount;
    case zv3::kSensorCodeRegister: return KnownSensorCode(catalogue, value);
    case zv3::kWiringRegister: return value < zv3::kWiringCount;
    case zv3::kRestartRegister: return value == codes.restart;
    default: return true;  // singles: any bit pattern
  }
}

// The pair counts only when written whole and alone, in one request. The count is compared before
// the values, so std::equal looks at no more than kUnlockCount words of the code.
bool IsUnlock(const FirmwareCodes& codes, uint16_t first, uint16_t count, const uint16_t* values) {
  return first == zv3::kUnlockRegister && count == zv3::kUnlockCount &&
         std::equal(values, values + count, codes.unlock);
}

}  // namespace

// An identity that is too long is cut here, whereas SetIdentity refuses it. The cut text is kept
// in baseIdentity for RestoreIdentity.
DeviceModel::DeviceModel(const DeviceSettings& settings, const SensorCatalogue& catalogue)
    : catalogue(catalogue),
      baseIdentity(settings.identity.substr(0, kMaxIdentityLength)),
      restartMs(settings.restartMs),
      codes(settings.codes),
      active(settings.comm),
      alsoAddress(settings.alsoAddress),
      temperature(settings.temperature),
      cvd(settings.cvd),
      filter(settings.temperature) {
  StoreIdentity(baseIdentity);
  input[zv3::kFirmwareRegister] = settings.firmware;
  SplitWords(settings.serialNumber, input + zv3::kSerialNumberRegister);

  holding[zv3::kFilterRegister] = settings.filterSeconds;
  holding[zv3::kAddressRegister] = settings.comm.address;
  holding[zv3::kBaudIndexRegister] = settings.comm.baudIndex;
  holding[zv3::kParityIndexRegister] = settings.comm.parityIndex;
  const SensorType& sensor = catalogue.At(settings.sensorPosition);
  // The range is two singles of two registers each, the low end first. It comes from the family's
  // characteristic even when settings.cvd gives the sensor a curve of its own.
  SplitSingle(sensor.ResistanceAt(float(sensor.MinTemp())),
              holding + zv3::kResistanceRangeRegister);
  SplitSingle(sensor.ResistanceAt(float(sensor.MaxTemp())),
              holding + zv3::kResistanceRangeRegister + 2);
  holding[zv3::kSensorCodeRegister] = uint16_t(sensor.Code());
  holding[zv3::kWiringRegister] = settings.wiring;
  for (int j = 0; j < kSensorTableSize; ++j)
    SplitSingle(sensor.Table().a[j], holding + zv3::kSensorTableRegister + 2 * j);
}

void DeviceModel::StoreIdentity(const std::string& text) {
  // Zeroed, so that a short text also clears what a longer one left behind: "ZV3" becomes 0x565A,
  // 0x0033 and then zeros.
  char bytes[2 * zv3::kIdentityCount] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
  // Two characters per register, the first in the low byte.
  for (int k = 0; k < zv3::kIdentityCount; ++k) {
    // Where char is signed, a character above 0x7F would be negative without the uint8_t casts,
    // and its sign bits would spill into the other half of the word.
    input[zv3::kIdentityRegister + k] =
        uint16_t(uint8_t(bytes[2 * k + 1]) << 8 | uint8_t(bytes[2 * k]));
  }
}

bool DeviceModel::SetIdentity(const std::string& text) {
  if (text.size() > kMaxIdentityLength) return false;
  StoreIdentity(text);
  return true;
}

void DeviceModel::RestoreIdentity() { StoreIdentity(baseIdentity); }

float DeviceModel::Single(uint16_t reg) const { return JoinSingle(holding + reg); }

// Applies the temperature and time constant held now to the time since the last call. Call it
// before changing either, or the time already gone by is reckoned with the new value.
void DeviceModel::AdvanceFilter(int64_t nowMs) {
  filter.Advance(temperature, holding[zv3::kFilterRegister], nowMs);
}

bool DeviceModel::SetTemperature(double value, int64_t nowMs) {
  if (!CatalogueTemperatures(catalogue).Contains(value)) return false;
  AdvanceFilter(nowMs);
  temperature = float(value);
  return true;
}

Reading DeviceModel::Measure(int64_t nowMs) {
  AdvanceFilter(nowMs);
  // Tested after the filter has advanced, so the filter keeps following the temperature while the
  // sensor is broken and has no gap to make up afterwards.
  if (sensorBroken) return kSensorFault;
  SensorTable table;
  for (int j = 0; j < kSensorTableSize; ++j)
    table.a[j] = Single(uint16_t(zv3::kSensorTableRegister + 2 * j));
  const SensorType* sensor = SelectSensor(catalogue, holding[zv3::kSensorCodeRegister],
                                          Single(zv3::kResistanceRangeRegister));
  return ReadSensor(sensor, cvd ? &*cvd : nullptr, table, float(filter.Output()));
}

uint8_t DeviceModel::ReadInputs(uint16_t first, uint16_t count, uint16_t* words, int64_t nowMs) {
  if (!zv3::AllInBlocks(zv3::kInputBlocks, first, count)) return modbus::kIllegalDataAddress;
  const zv3::RegisterBlock measurement = {zv3::kMeasurementRegister, zv3::kMeasurementCount};
  bool measured = false;
  for (uint32_t reg = first; reg < uint32_t(first) + count; ++reg) {
    // One measurement serves the whole request, so the temperature and resistance words belong to
    // the same reading. A request that touches no measurement register leaves the filter alone.
    if (measurement.Contains(reg) && !measured) {
      const Reading reading = Measure(nowMs);
      SplitWords(reading.temperatureBits, input + zv3::kMeasurementRegister);
      SplitWords(reading.resistanceBits, input + zv3::kMeasurementRegister + 2);
      measured = true;
    }
    words[reg - first] = input[reg];
  }
  return modbus::kNoException;
}

uint8_t DeviceModel::ReadHoldings(uint16_t first, uint16_t count, uint16_t* words) const {
  if (!zv3::AllInBlocks(zv3::kHoldingBlocks, first, count)) return modbus::kIllegalDataAddress;
  for (uint32_t reg = first; reg < uint32_t(first) + count; ++reg)
    words[reg - first] = zv3::InBlocks(zv3::kCommandBlocks, reg) ? 0 : holding[reg];
  return modbus::kNoException;
}

// An arming lasts for one request: it moves to armedForRequest and is cleared. A request that
// never gets to WriteHoldings, such as a read, thus leaves the guard disarmed.
void DeviceModel::BeginRequest() {
  armedForRequest = armed;
  armed = false;
}

WriteResult DeviceModel::WriteHoldings(uint16_t first, uint16_t count, const uint16_t* values,
                                       int64_t nowMs) {
  if (!zv3::AllInBlocks(zv3::kHoldingBlocks, first, count))
    return {modbus::kIllegalDataAddress, false};
  // One guarded register among those written makes the whole write guarded. When it is refused
  // here, armed stays false as BeginRequest left it.
  const bool guarded = zv3::AnyInBlocks(zv3::kGuardedBlocks, first, count);
  if (guarded && !armedForRequest) return {kLockedException, false};
  // Guarded writes after one unlock follow each other with the guard armed.
  armed = guarded;

  const zv3::RegisterBlock unlock = {zv3::kUnlockRegister, zv3::kUnlockCount};
  if (unlock.Contains(first)) {
    if (!IsUnlock(codes, first, count, values)) return {modbus::kIllegalDataValue, false};
    armed = true;
    return {modbus::kNoException, false};
  }
  // Every value is checked before the copy below, so a write of several registers is stored whole
  // or not at all.
  for (uint16_t i = 0; i < count; ++i) {
    if (!ValidValue(catalogue, codes, uint16_t(first + i), values[i]))
      return {modbus::kIllegalDataValue, false};
  }
  if (first == zv3::kRestartRegister) {
    Restart(nowMs);
    return {modbus::kNoException, true};
  }

  // The filter time may be anywhere in the written span. The time up to now still belongs to the
  // old constant, so the filter advances before the copy.
  if (first <= zv3::kFilterRegister && zv3::kFilterRegister < uint32_t(first) + count) {
    AdvanceFilter(nowMs);
  }
  std::copy(values, values + count, holding + first);
  return {modbus::kNoException, false};
}

void DeviceModel::Restart(int64_t nowMs) {
  armed = false;
  // With restartMs 300, a restart at 1000 has Restarting true up to 1299 and false from 1300.
  restartEndMs = nowMs + restartMs;
  const uint16_t address = holding[zv3::kAddressRegister];
  const uint16_t baudIndex = holding[zv3::kBaudIndexRegister];
  const uint16_t parityIndex = holding[zv3::kParityIndexRegister];
  // Checked again because SetRaw stores values unchecked; the cast alone would turn 257 into
  // address 1.
  if (ValidValue(catalogue, codes, zv3::kAddressRegister, address))
    active.address = uint8_t(address);
  if (ValidValue(catalogue, codes, zv3::kBaudIndexRegister, baudIndex)) {
    active.baudIndex = uint8_t(baudIndex);
  }
  if (ValidValue(catalogue, codes, zv3::kParityIndexRegister, parityIndex)) {
    active.parityIndex = uint8_t(parityIndex);
  }
  // The input filter starts afresh.
  filter.Settle(temperature);
}

// Changes only the register: a communication setting forced here still waits for a restart to
// become active.
bool DeviceModel::SetRaw(uint16_t reg, uint16_t value, int64_t nowMs) {
  if (!zv3::InBlocks(zv3::kHoldingBlocks, reg) || zv3::InBlocks(zv3::kCommandBlocks, reg))
    return false;
  if (reg == zv3::kFilterRegister) AdvanceFilter(nowMs);
  holding[reg] = value;
  return true;
}

}  // namespace sim
