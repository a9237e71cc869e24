// RequestHandler: one received frame in, the transmitter's answer out: a
// reply frame, or silence with the reason. Pure: no I/O, time comes in as a
// monotonic millisecond count, and any byte sequence is a valid input.
//
// Checks, in order: restarting or silenced (the frame is not looked at), a
// frame too short or too long, the CRC, the address (a broadcast is never
// answered nor carried out), the function (exception 1), a frame whose
// length does not fit its function (dropped), an injected exception, the
// count (exception 3), the registers (exception 2), the guard (exception
// 4), the values (exception 3). The restart command is carried out and not
// answered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/modbus_master.h"
#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/frame.h"

namespace sim {

enum class DropReason {
  kNone,        // answered
  kRestarting,  // the transmitter is restarting and hears nothing
  kSilenced,    // the silence fault is on
  kMalformed,   // too short, too long, or a length that does not fit the function
  kBadCrc,
  kBroadcast,
  kOtherSlave,
  kRestart,    // the restart command: carried out, never answered
  kOtherLine,  // sent at another rate or parity (with the line check)
  kDropped,    // lost on the way, as the drop fault makes it
  kMerged,     // began within t3.5 of the frame before, and ran into it
};

const char* DropReasonName(DropReason reason);

// What a frame says, as far as it says it; for the log and the handler.
struct Request {
  uint8_t slave = 0;
  uint8_t function = 0;
  bool hasFunction = false;
  bool hasRange = false;  // first and count (for function 6: the register and 1)
  uint16_t first = 0;
  uint16_t count = 0;
  uint8_t byteCount = 0;  // function 16
  uint16_t values[modbus::kMaxWriteCount] = {};
  uint16_t valueCount = 0;  // values written (function 6 and 16)
  bool wellFormed = false;  // the length fits the function
};

Request ParseRequest(const uint8_t* bytes, size_t size);

// What any unit that hears the frame can tell from it alone: malformed
// (too short or too long), a bad CRC, a broadcast; kNone for a frame whole
// and addressed to one unit.
DropReason FrameDrop(const uint8_t* bytes, size_t size, const Request& request);

struct Outcome {
  Request request;
  uint8_t unit = 0;  // the address of the unit the frame reached; 0: none
  DropReason drop = DropReason::kNone;
  uint8_t exception = 0;  // of the reply, if it is an exception reply
  Frame reply;
  uint32_t delayMs = 0;
  ReplyFaultMarks marks;
  uint16_t readWords[modbus::kMaxReadCount] = {};  // of a normal read reply
  uint16_t readCount = 0;
};

class RequestHandler {
 public:
  RequestHandler(DeviceModel& model, Faults& faults) : model(model), faults(faults) {}

  Outcome Handle(const uint8_t* bytes, size_t size, int64_t nowMs);

 private:
  // The checks before a frame is carried out, in order; kNone: carry it out.
  DropReason WhyDropped(const uint8_t* bytes, size_t size, const Request& request, int64_t nowMs);
  void Answer(Outcome& out, int64_t nowMs);
  void Read(Outcome& out, int64_t nowMs);
  void Write(Outcome& out, int64_t nowMs);
  void Exception(Outcome& out, uint8_t code);

  DeviceModel& model;
  Faults& faults;
};

}  // namespace sim
