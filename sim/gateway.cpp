/*
 * Forward runs one request through the bus in a single call and computes, rather than waits for,
 * the moment its answer is due. A PDU too long for a frame ends it first, then a path fault, which
 * is answered without the bus; a broadcast is heard but gets no reply. What is left is a unit's
 * reply, timed by ReplyBackUs and passed on if it is usable and in time. Otherwise OwnException
 * fills in the gateway's own answer.
 */
#include "sim/gateway.h"

#include "runtime/time_units.h"
#include "sim/line_timing.h"

namespace sim {

namespace {

// When a whole reply of the unit is back at the gateway, from `nowUs`.
int64_t ReplyBackUs(const Outcome& outcome, const Frame& sent, const Unit& unit,
                    const GatewayTiming& timing, int64_t nowUs) {
  // dribbleMs counts for each byte of the reply: 8 bytes at 5 ms add 40 ms.
  int64_t us = nowUs + int64_t(outcome.delayMs) * kUsPerMs +
               int64_t(outcome.reply.size) * unit.faults.dribbleMs * kUsPerMs;
  if (timing.pacedRate != 0) {
    const int64_t characterUs = CharacterUs(timing.pacedRate);
    us +=
        int64_t(sent.size + outcome.reply.size) * characterUs + SilentIntervalUs(timing.pacedRate);
  }
  return us;
}

void OwnException(Forwarded& out, const Adu& request, uint8_t code, int64_t dueUs) {
  out.reply = ExceptionAdu(request, code);
  out.gatewayException = code;
  out.dueUs = dueUs;
}

}  // namespace

Forwarded Forward(const Adu& request, Bus& bus, const GatewayFaults& faults,
                  const GatewayTiming& timing, int64_t nowUs) {
  Forwarded out;
  const int64_t timedOutUs = nowUs + timing.timeoutUs;
  Frame sent;
  if (!RtuFrameOf(request, sent)) return out;
  out.outcome.request = ParseRequest(sent.bytes, sent.size);
  if (faults.path == GatewayPath::kNoPath) {
    OwnException(out, request, modbus::kGatewayPathUnavailable, nowUs);
    return out;
  }
  if (faults.path == GatewayPath::kTimeout) {
    OwnException(out, request, modbus::kGatewayTargetFailed, timedOutUs);
    return out;
  }
  out.forwarded = true;
  // Replaces the whole outcome, the request parsed above included; the bus counts in milliseconds,
  // so the rest of nowUs is cut off.
  out.outcome = bus.Handle(sent.bytes, sent.size, nowUs / kUsPerMs);
  if (request.unit == kBroadcastUnit) return out;
  const Unit* unit = bus.At(out.outcome.unit);
  const Frame& reply = out.outcome.reply;
  if (out.outcome.drop != DropReason::kNone || unit == nullptr ||
      reply.size < modbus::kReplyHeaderSize || !CrcIntact(reply.bytes, reply.size)) {
    OwnException(out, request, modbus::kGatewayTargetFailed, timedOutUs);
    return out;
  }
  const int64_t backUs = ReplyBackUs(out.outcome, sent, *unit, timing, nowUs);
  // A reply due exactly at the time-out still goes back.
  if (backUs > timedOutUs) {
    OwnException(out, request, modbus::kGatewayTargetFailed, timedOutUs);
    return out;
  }
  out.reply = Adu{request.transaction, request.unit, PduOf(reply)};
  out.dueUs = backUs;
  return out;
}

}  // namespace sim
