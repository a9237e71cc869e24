// About how long a request and its normal reply keep an RTU line busy at a
// rate: both frames' wire time and t3.5 of silence before each. The
// transmitter's own time to answer comes on top. For telling a user how
// long a run of requests takes, never for a time-out.
#pragma once

#include <cstdint>

#include "link/modbus_master.h"
#include "link/modbus_protocol.h"

namespace modbus {

// A request by its function and the registers it reads or writes.
struct RequestShape {
  uint8_t function;
  uint16_t count;
};

constexpr uint32_t RequestSize(const RequestShape& request) {
  return request.function == kWriteMultipleRegisters ? 2u * request.count + 9u : 8u;
}

constexpr uint32_t ReplySize(const RequestShape& request) {
  const bool read =
      request.function == kReadHoldingRegisters || request.function == kReadInputRegisters;
  return read ? 2u * request.count + kReplyHeaderSize : kWriteReplySize;
}

constexpr int64_t ExchangeUs(uint32_t baudRate, const RequestShape& request) {
  return WireUs(baudRate, RequestSize(request) + ReplySize(request)) +
         2 * SilentIntervalUs(baudRate);
}

}  // namespace modbus
