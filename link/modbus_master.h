// ModbusMaster: the Modbus RTU master of one serial line.
//
// Each register operation sends one request, waits synchronously for the
// reply, checks it and converts register values between wire order (high
// byte first) and host order. One request at a time, no queue, no retry.
// Request and reply share one fixed frame: nothing is allocated per request.
#pragma once

#include <cstdint>

#include "link/comm_types.h"
#include "link/serial_port.h"

namespace modbus {
constexpr uint8_t kReadHoldingRegisters = 3;
constexpr uint8_t kReadInputRegisters = 4;
constexpr uint8_t kWriteSingleRegister = 6;
constexpr uint8_t kWriteMultipleRegisters = 16;
constexpr uint8_t kExceptionBit = 0x80;
// Start bit, 8 data bits, parity or a second stop bit, stop bit.
constexpr uint32_t kBitsPerCharacter = 11;

constexpr uint16_t kFrameSize = 256;
constexpr uint16_t kCrcSize = 2;
// Address, function, byte count or exception code, CRC: the first read.
constexpr uint16_t kReplyHeaderSize = 5;
constexpr uint16_t kWriteReplySize = 8;
// Largest counts whose request and reply fit the frame (2n + 5, 2n + 9).
constexpr uint16_t kMaxReadCount = 125;
constexpr uint16_t kMaxWriteCount = 123;
}  // namespace modbus

class ModbusMaster {
 public:
  ModbusMaster();
  virtual ~ModbusMaster();
  ModbusMaster(const ModbusMaster&) = delete;
  ModbusMaster& operator=(const ModbusMaster&) = delete;

  bool Open(const char* path);
  // Purges both queues, then closes.
  void Close();
  // Line settings (8 data bits, one stop bit, no flow control) and the
  // time-outs of TimeoutsFor. False only for a rate of 0, which is refused
  // without touching the port.
  bool Configure(uint32_t baudRate, uint8_t parity);
  // The same with other time-outs, such as shorter ones for probing
  // addresses that may not answer.
  bool Configure(uint32_t baudRate, uint8_t parity, const COMMTIMEOUTS& timeouts);

  // True only for a complete normal reply with a correct CRC; on failure the
  // caller's words are left as they were.
  bool ReadInputRegisters(uint8_t slave, uint16_t first, uint16_t count, uint16_t* words);
  bool ReadHoldingRegisters(uint8_t slave, uint16_t first, uint16_t count, uint16_t* words);
  bool WriteSingleRegister(uint8_t slave, uint16_t reg, uint16_t value);
  bool WriteMultipleRegisters(uint8_t slave, uint16_t first, uint16_t count, const uint16_t* words);

  // The read time-outs that Configure sets for a rate (not 0).
  static COMMTIMEOUTS TimeoutsFor(uint32_t baudRate);

 private:
  bool ReadRegisters(uint8_t function, uint8_t slave, uint16_t first, uint16_t count,
                     uint16_t* words);
  void UpdateCrc(uint16_t count);
  void SendFrame(uint16_t count);
  bool ReceiveReply(uint16_t expected);
  // Reads into `frame` after the `received` bytes until `remaining` is 0 or
  // a read brings nothing; true when everything came.
  bool ReceiveBytes(uint16_t& received, uint16_t remaining);

  uint8_t frame[modbus::kFrameSize];
  SerialPort port;
  uint16_t crc;
};
