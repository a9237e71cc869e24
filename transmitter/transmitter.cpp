#include "transmitter/transmitter.h"

#include <cstring>

#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";
// Sizes the word buffer in WriteSingles. The sensor table is the longest block of singles written
// here; a longer one needs a larger value.
constexpr int kMaxSinglesPerRequest = kSensorTableSize;

// A 32-bit quantity takes two registers, the low 16 bits first.
uint32_t Join(const uint16_t* words) { return uint32_t(words[1]) << 16 | words[0]; }

// The inverse of Join: 10.0f has the bits 0x41200000 and becomes words[0] = 0x0000, words[1] =
// 0x4120.
void Split(uint32_t value, uint16_t* words) {
  words[0] = uint16_t(value & 0xFFFF);
  words[1] = uint16_t(value >> 16);
}

// Singles travel as their bit patterns, without conversion.
float JoinSingle(const uint16_t* words) { return SingleFromBits(Join(words)); }

// Lost on the line, so worth sending again; a refusal or a port that has
// gone would answer the same. A gateway whose unit did not answer has
// lost it as a silent line does.
bool IsLost(const RequestFailure& failure) {
  if (Unanswered(failure)) return true;
  switch (failure.kind) {
    case RequestFailure::kNoAnswer:
    case RequestFailure::kShortReply:
    case RequestFailure::kCrcError:
    case RequestFailure::kStray:
    case RequestFailure::kEchoDiffers:
    case RequestFailure::kLineError:
    case RequestFailure::kNotSent: return true;
    default: return false;
  }
}

}  // namespace

Transmitter::Transmitter(std::unique_ptr<Line> line)
    : Transmitter(std::move(line), ProgramFirmwareCodes()) {}

Transmitter::Transmitter(std::unique_ptr<Line> line, const FirmwareCodes& firmware)
    : identity(), line(std::move(line)), master(*this->line), slaveAddress(0), firmware(firmware) {}

Transmitter::Transmitter(LineMaker maker, const FirmwareCodes& firmware)
    : Transmitter(maker(LineKind::kSerial, NetworkOptions()), firmware) {
  this->maker = maker;
}

Transmitter::~Transmitter() { Close(); }

bool Transmitter::Open(const LineAddress& address) {
  Close();
  // Each kind of line is its own object, and so are the options it was
  // made with.
  if (maker != nullptr && (address.kind != lineKind || IsNetworkLine(address.kind))) {
    line = maker(address.kind, network);
    lineKind = address.kind;
    if (!dryRun) master.SetLine(*line);
  }
  return master.Open(address);
}

bool Transmitter::Open(const char* portName) {
  if (portName == nullptr || portName[0] == '\0') return false;
  // A shortened name would open another port.
  if (std::strlen(portName) > size_t(kMaxPortNameLength)) return false;
  Close();
  char path[SerialPort::kDevicePathSize];
  std::strcpy(path, kDevicePrefix);
  std::strcat(path, portName);
  return Open(SerialLineAddress(path));
}

void Transmitter::Close() {
  master.Close();
  // A dry run leaves the port as it was, to be closed all the same.
  if (dryRun) line->Close();
}

bool Transmitter::Configure(uint32_t baudRate, uint8_t parity, uint8_t address) {
  // Stored before the port answers, so the new address stays in place even when the settings are
  // refused.
  slaveAddress = address;
  return master.Configure(baudRate, parity);
}

bool Transmitter::Configure(uint32_t baudRate, uint8_t parity, uint8_t address,
                            const LineTimeouts& timeouts) {
  slaveAddress = address;
  return master.Configure(baudRate, parity, timeouts);
}

void Transmitter::SetDryRun(DryRunLine::FrameSink sink) {
  if (sink) {
    dryRun = std::make_unique<DryRunLine>(std::move(sink));
    master.SetLine(*dryRun);
    return;
  }
  master.SetLine(*line);
  dryRun.reset();
}

// Sends at least once. With retries = 2, a request that keeps getting lost goes out three times:
// the observer hears of retries 1 and 2, then 3 > 2 ends the loop. LastFailure then describes the
// final attempt, not the first.
template <typename Request>
bool Transmitter::Attempt(Request request) {
  for (uint32_t retry = 1;; ++retry) {
    if (request()) return true;
    if (retry > retries || !IsLost(master.LastFailure())) return false;
    // Reached only when another send follows, and before that send can replace LastFailure. An
    // empty observer is skipped, because calling an empty std::function throws.
    if (onRetry) onRetry(master.LastFailure(), retry);
  }
}

void Transmitter::SetRetries(uint32_t count, RetryObserver observer) {
  retries = count;
  onRetry = std::move(observer);
}

// The closure may capture the parameters by reference because Attempt finishes with it before this
// returns.
bool Transmitter::ReadInput(uint16_t first, uint16_t count, uint16_t* words) {
  return Attempt([&] { return master.ReadInputRegisters(slaveAddress, first, count, words); });
}

bool Transmitter::ReadHolding(uint16_t first, uint16_t count, uint16_t* words) {
  return Attempt([&] { return master.ReadHoldingRegisters(slaveAddress, first, count, words); });
}

bool Transmitter::ReadInputRegisters(uint16_t first, uint16_t count, uint16_t* words) {
  return ReadInput(first, count, words);
}

bool Transmitter::ReadHoldingRegisters(uint16_t first, uint16_t count, uint16_t* words) {
  return ReadHolding(first, count, words);
}

bool Transmitter::WriteRegisters(uint16_t first, uint16_t count, const uint16_t* words) {
  // A count of 0 takes the function 16 path below; the count is not checked here.
  if (count == 1) return WriteHolding(first, words[0]);
  return Attempt([&] { return master.WriteMultipleRegisters(slaveAddress, first, count, words); });
}

bool Transmitter::WriteHolding(uint16_t reg, uint16_t value) {
  return Attempt([&] { return master.WriteSingleRegister(slaveAddress, reg, value); });
}

// `count` must not exceed kMaxSinglesPerRequest, as nothing here checks it against the buffer. The
// words are split once, before Attempt, so a retry sends the same data.
bool Transmitter::WriteSingles(uint16_t first, const float* values, int count) {
  uint16_t words[2 * kMaxSinglesPerRequest];
  for (int i = 0; i < count; ++i)
    Split(BitsOfSingle(values[i]), words + 2 * i);
  return Attempt([&] {
    return master.WriteMultipleRegisters(slaveAddress, first, uint16_t(2 * count), words);
  });
}

// Reads into local words first, so a failed read keeps the text of the previous one. For "ZV3" the
// first register is 0x565A: low byte 'Z', high byte 'V'.
const char* Transmitter::ReadIdentity() {
  uint16_t words[zv3::kIdentityCount];
  if (!ReadInput(zv3::kIdentityRegister, zv3::kIdentityCount, words)) return nullptr;
  // Two characters per register, the first in the low byte.
  for (int k = 0; k < zv3::kIdentityCount; ++k) {
    identity[2 * k] = char(words[k] & 0xFF);
    identity[2 * k + 1] = char(words[k] >> 8);
  }
  return identity;
}

bool Transmitter::ReadFirmwareVersion(uint16_t& version) {
  return ReadInput(zv3::kFirmwareRegister, 1, &version);
}

bool Transmitter::ReadSerialNumber(uint32_t& serialNumber) {
  uint16_t words[zv3::kSerialNumberCount];
  if (!ReadInput(zv3::kSerialNumberRegister, zv3::kSerialNumberCount, words)) return false;
  serialNumber = Join(words);
  return true;
}

// Both values come from one reply and so belong together: words 0 and 1 hold the temperature,
// words 2 and 3 the resistance.
bool Transmitter::ReadMeasurement(float& temperature, float& resistance) {
  uint16_t words[zv3::kMeasurementCount];
  if (!ReadInput(zv3::kMeasurementRegister, zv3::kMeasurementCount, words)) return false;
  temperature = JoinSingle(words);
  resistance = JoinSingle(words + 2);
  return true;
}

bool Transmitter::ReadCommSettings(uint16_t& address, uint16_t& baudIndex, uint16_t& parityIndex) {
  uint16_t words[zv3::kCommSettingsCount];
  if (!ReadHolding(zv3::kCommSettingsRegister, zv3::kCommSettingsCount, words)) return false;
  address = words[0];
  baudIndex = words[1];
  parityIndex = words[2];
  return true;
}

bool Transmitter::ReadFilter(uint16_t& seconds) {
  return ReadHolding(zv3::kFilterRegister, 1, &seconds);
}

bool Transmitter::ReadInputConfig(uint16_t& sensorCode, uint16_t& wiring) {
  uint16_t words[zv3::kInputConfigCount];
  if (!ReadHolding(zv3::kInputConfigRegister, zv3::kInputConfigCount, words)) return false;
  sensorCode = words[0];
  wiring = words[1];
  return true;
}

bool Transmitter::ReadSensorTable(SensorTable& table) {
  uint16_t words[zv3::kSensorTableCount];
  if (!ReadHolding(zv3::kSensorTableRegister, zv3::kSensorTableCount, words)) return false;
  // Coefficient j sits in words 2j and 2j + 1, so the block read must hold at least twice
  // kSensorTableSize words.
  for (int j = 0; j < kSensorTableSize; ++j)
    table.a[j] = JoinSingle(words + 2 * j);
  return true;
}

bool Transmitter::ReadResistanceRange(float& lower, float& upper) {
  uint16_t words[zv3::kResistanceRangeCount];
  if (!ReadHolding(zv3::kResistanceRangeRegister, zv3::kResistanceRangeCount, words)) return false;
  lower = JoinSingle(words);
  upper = JoinSingle(words + 2);
  return true;
}

// Leaves slaveAddress alone: later requests still go to the old address until the caller calls
// SetAddress or Configure.
bool Transmitter::WriteAddress(uint16_t value) {
  return WriteHolding(zv3::kAddressRegister, value);
}

bool Transmitter::WriteBaudIndex(uint16_t value) {
  return WriteHolding(zv3::kBaudIndexRegister, value);
}

bool Transmitter::WriteParityIndex(uint16_t value) {
  return WriteHolding(zv3::kParityIndexRegister, value);
}

bool Transmitter::WriteFilter(uint16_t value) { return WriteHolding(zv3::kFilterRegister, value); }

bool Transmitter::WriteSensorCode(uint16_t value) {
  return WriteHolding(zv3::kSensorCodeRegister, value);
}

bool Transmitter::WriteWiring(uint16_t value) { return WriteHolding(zv3::kWiringRegister, value); }

// One request carries both limits, so they are confirmed or refused together.
bool Transmitter::WriteResistanceRange(float lower, float upper) {
  const float range[] = {lower, upper};
  return WriteSingles(zv3::kResistanceRangeRegister, range, 2);
}

bool Transmitter::WriteSensorTable(const SensorTable& table) {
  return WriteSingles(zv3::kSensorTableRegister, table.a, kSensorTableSize);
}

// Sends all the unlock words in a single request, and again if it is lost, unlike the restart.
bool Transmitter::Unlock() {
  return Attempt([&] {
    return master.WriteMultipleRegisters(slaveAddress, zv3::kUnlockRegister, zv3::kUnlockCount,
                                         firmware.unlock);
  });
}

// Never sent again: a transmitter that restarted without an answer would
// take a second one for another restart.
bool Transmitter::Restart() {
  // Goes straight to the master because WriteHolding would run it through Attempt and its retries.
  return master.WriteSingleRegister(slaveAddress, zv3::kRestartRegister, firmware.restart);
}
