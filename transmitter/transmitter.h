// Transmitter: one ZV3 transmitter reached over the Modbus RTU link, with
// one operation per register group of its map.
//
// Every operation is one request to `slaveAddress`, sent once, and its
// result is the master's: true only for a complete, correct reply (for a
// write, the transmitter's confirmation). Outputs are written only on
// success. What the values mean to the user is the caller's business. With
// retries set, a request lost on the line (no answer, a short or garbled
// reply, a stray that answers another request) is sent again, up to that many times; a refusal is
// not, and neither is the restart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "link/dry_run_line.h"
#include "link/line_address.h"
#include "link/modbus_master.h"
#include "link/network_options.h"
#include "link/serial_port.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/sensor_table.h"

class Transmitter {
 public:
  // The longest port name that fits the device path "\\.\" + name: 11
  // characters on Win32.
  static constexpr int kMaxPortNameLength = int(SerialPort::kDevicePathSize) - 5;

  // On the platform's line of the kind each Open names, with the program's
  // firmware codes as they are at construction.
  Transmitter();
  explicit Transmitter(const FirmwareCodes& firmware);
  // On `line`, whatever kind of line is opened, such as a stand-in of a
  // test's.
  explicit Transmitter(std::unique_ptr<Line> line);
  Transmitter(std::unique_ptr<Line> line, const FirmwareCodes& firmware);
  ~Transmitter();
  Transmitter(const Transmitter&) = delete;
  Transmitter& operator=(const Transmitter&) = delete;

  // Closes any open port and opens the COM port `portName` (such as COM3).
  // An absent, empty or too long name returns false and changes nothing.
  bool Open(const char* portName);
  // Closes any open line and opens the one at `address`: a serial port, or
  // a connection to a server on the network.
  bool Open(const LineAddress& address);
  // How lines behind the network are reached, from the next Open on.
  void SetNetworkOptions(const NetworkOptions& options) { network = options; }
  void Close();
  // Why the last Open failed, or that the device has gone since.
  const PortError& PortState() const { return master.PortState(); }
  bool KeepsLineSettings() const { return master.KeepsLineSettings(); }
  // What became of the last request, when it failed.
  const RequestFailure& LastFailure() const { return master.LastFailure(); }
  // The unit whose late reply the last request dropped before it was sent
  // (ModbusMaster::LateReplyAddress); 0 when none.
  uint8_t LateReplyAddress() const { return master.LateReplyAddress(); }
  // Line settings and time-outs, and the address of the requests that
  // follow. Nothing is sent. False when the port refuses the settings
  // (PortState says why); no request goes out then.
  bool Configure(uint32_t baudRate, uint8_t parity, uint8_t address);
  // The same with other read and write time-outs than the master's own.
  bool Configure(uint32_t baudRate, uint8_t parity, uint8_t address, const LineTimeouts& timeouts);
  // How RTS is driven from the next Configure on (ModbusMaster::SetRts).
  void SetRts(RtsMode mode) { master.SetRts(mode); }
  // The address of the requests that follow, on a line of several
  // transmitters; the line stays as it is.
  void SetAddress(uint8_t address) { slaveAddress = address; }

  // The identity text (up to 8 characters, zero-terminated), valid while the
  // transmitter lives and until the next successful read; null on failure.
  const char* ReadIdentity();
  bool ReadFirmwareVersion(uint16_t& version);
  bool ReadSerialNumber(uint32_t& serialNumber);
  bool ReadMeasurement(float& temperature, float& resistance);
  bool ReadCommSettings(uint16_t& address, uint16_t& baudIndex, uint16_t& parityIndex);
  bool ReadFilter(uint16_t& seconds);
  bool ReadInputConfig(uint16_t& sensorCode, uint16_t& wiring);
  bool ReadSensorTable(SensorTable& table);
  // The resistances at the ends of the sensor's range, as written.
  bool ReadResistanceRange(float& lower, float& upper);

  bool WriteAddress(uint16_t value);
  bool WriteBaudIndex(uint16_t value);
  bool WriteParityIndex(uint16_t value);
  bool WriteFilter(uint16_t value);
  bool WriteSensorCode(uint16_t value);
  bool WriteWiring(uint16_t value);
  bool WriteResistanceRange(float lower, float upper);
  bool WriteSensorTable(const SensorTable& table);
  // Opens the guarded configuration registers for the writes that follow.
  bool Unlock();
  // A transmitter that restarts before it answers makes this false.
  bool Restart();

  // A pause on the line's clock.
  void PauseUs(int64_t us) { master.SleepUntilUs(master.NowUs() + us); }

  // Registers as they are, for tools that speak the register map itself.
  bool ReadInputRegisters(uint16_t first, uint16_t count, uint16_t* words);
  bool ReadHoldingRegisters(uint16_t first, uint16_t count, uint16_t* words);
  // One register with function 6, several with function 16.
  bool WriteRegisters(uint16_t first, uint16_t count, const uint16_t* words);

  // Called before each retry, with why the request failed and the retry's
  // number (from 1).
  using RetryObserver = std::function<void(const RequestFailure& failure, uint32_t retry)>;
  // Up to `count` retries of a request lost on the line; 0 (the default): none.
  void SetRetries(uint32_t count, RetryObserver observer);
  // The adapter reads back every request (ModbusMaster::SetEcho).
  void SetEcho(bool on) { master.SetEcho(on); }
  // A dry run: each request frame goes to `sink` instead of the port, and
  // is answered at once as if by a transmitter of registers all 0 that
  // takes every write. No port needs to be open. An empty sink ends it,
  // and the port's line settings and deadlines hold from the next Configure.
  void SetDryRun(DryRunLine::FrameSink sink);

 private:
  bool ReadInput(uint16_t first, uint16_t count, uint16_t* words);
  bool ReadHolding(uint16_t first, uint16_t count, uint16_t* words);
  bool WriteHolding(uint16_t reg, uint16_t value);
  bool WriteSingles(uint16_t first, const float* values, int count);
  // `request` once, and again while it was lost and retries remain. A
  // template, so that nothing is allocated per request.
  template <typename Request>
  bool Attempt(Request request);

  using LineMaker = std::unique_ptr<Line> (*)(LineKind kind, const NetworkOptions& network);
  Transmitter(LineMaker maker, const FirmwareCodes& firmware);

  static constexpr int kIdentitySize = 16;
  char identity[kIdentitySize];
  // Makes the line of each kind opened; none for a line given.
  LineMaker maker = nullptr;
  LineKind lineKind = LineKind::kSerial;  // what `line` is
  NetworkOptions network;
  std::unique_ptr<Line> line;
  std::unique_ptr<DryRunLine> dryRun;  // while one runs
  ModbusMaster master;
  uint8_t slaveAddress;
  const FirmwareCodes firmware;
  uint32_t retries = 0;
  RetryObserver onRetry;
};
