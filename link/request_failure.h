// What became of the last request of a ModbusMaster that failed.
#pragma once

#include <cstdint>

#include "link/modbus_protocol.h"

struct RequestFailure {
  enum Kind {
    kNone,        // the last request succeeded
    kRefused,     // beyond what a frame holds; nothing was sent
    kPortClosed,  // no port is open; nothing was sent
    kPortGone,    // the device went away (a USB adapter pulled out, a hung-up line)
    kNotSetUp,    // the port refused the line settings; nothing was sent
    kLineError,   // the driver reported parity, framing or overrun errors
    kNotSent,     // the request did not go out within the write time-out
    kLineBusy,    // the line was never silent for t3.5 after Open; nothing was sent
    kNoAnswer,    // nothing came within the time-out
    kShortReply,  // the reply stopped before its end
    kCrcError,    // a whole reply with a wrong CRC: noise, or another parity
    kException,   // the slave refused the request with an exception reply
    // A whole reply with a right CRC that is not this request's: another
    // slave address, another function, another byte count, or a write's
    // echo of other registers. A late reply to an earlier request, mostly.
    kStray,
    // With echo on (an adapter that hears what it sends):
    kEchoDiffers,  // the request came back changed: noise, or another sender at once
    kNoEcho,       // the request did not come back whole
    // With echo off: what came back first was the request itself.
    kUnexpectedEcho,
  };
  Kind kind = kNone;
  uint8_t function = 0;       // of the request
  uint16_t reg = 0;           // its first register
  uint8_t exceptionCode = 0;  // for kException
  uint8_t replyAddress = 0;   // for kStray: the slave address the reply names
  uint8_t replyFunction = 0;  // for kStray: its function code
  uint16_t received = 0;      // bytes of the reply (or of the echo) that came
  uint32_t lineErrors = 0;    // for kLineError: the CE_* flags
};

// Silence: nothing came, or a Modbus TCP gateway said that the unit
// behind it did not answer (exception 11), which is its way of telling
// the same. Such a request may have reached the unit, and may be sent
// again.
inline bool Unanswered(const RequestFailure& failure) {
  return failure.kind == RequestFailure::kNoAnswer ||
         (failure.kind == RequestFailure::kException &&
          failure.exceptionCode == modbus::kGatewayTargetFailed);
}
