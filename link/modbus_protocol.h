// The Modbus application protocol as this system speaks it: the function
// codes of its requests and the exception codes of a refusal, each with its
// standard name. The master, the simulated transmitter and zv3's texts all
// take them from here.
#pragma once

#include <cstdint>

namespace modbus {

// Function codes.
constexpr uint8_t kReadHoldingRegisters = 3;
constexpr uint8_t kReadInputRegisters = 4;
constexpr uint8_t kWriteSingleRegister = 6;
constexpr uint8_t kWriteMultipleRegisters = 16;
// Set in the function code of an exception reply.
constexpr uint8_t kExceptionBit = 0x80;

// Exception codes. 0 is none: no refusal.
constexpr uint8_t kNoException = 0;
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr uint8_t kServerDeviceFailure = 4;
constexpr uint8_t kAcknowledge = 5;
constexpr uint8_t kServerDeviceBusy = 6;
constexpr uint8_t kMemoryParityError = 8;
constexpr uint8_t kGatewayPathUnavailable = 10;
constexpr uint8_t kGatewayTargetFailed = 11;

struct CodeName {
  uint8_t code;
  const char* name;
};

constexpr CodeName kFunctionNames[] = {
    {kReadHoldingRegisters, "read holding registers"},
    {kReadInputRegisters, "read input registers"},
    {kWriteSingleRegister, "write single register"},
    {kWriteMultipleRegisters, "write multiple registers"},
};

constexpr CodeName kExceptionNames[] = {
    {kIllegalFunction, "illegal function"},
    {kIllegalDataAddress, "illegal data address"},
    {kIllegalDataValue, "illegal data value"},
    {kServerDeviceFailure, "server device failure"},
    {kAcknowledge, "acknowledge"},
    {kServerDeviceBusy, "server device busy"},
    {kMemoryParityError, "memory parity error"},
    {kGatewayPathUnavailable, "gateway path unavailable"},
    {kGatewayTargetFailed, "gateway target device failed to respond"},
};

template <size_t N>
constexpr const char* NameOf(const CodeName (&names)[N], uint8_t code) {
  for (const CodeName& entry : names) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

// "read input registers"; null for a function this system does not speak.
constexpr const char* FunctionName(uint8_t function) { return NameOf(kFunctionNames, function); }
// "illegal data value"; null for a code without a standard name.
constexpr const char* ExceptionName(uint8_t code) { return NameOf(kExceptionNames, code); }

}  // namespace modbus
