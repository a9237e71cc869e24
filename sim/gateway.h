// Gateway: the units of the bus behind a Modbus TCP gateway. Each request
// goes to the bus as the serial frame the gateway would send, and the
// unit's reply comes back as its PDU; where a real gateway gets no usable
// reply in its time-out (no unit at that id, a unit that is silent,
// restarting or garbles its reply) it answers exception 0x0B itself once
// the time-out has passed. A broadcast (unit id 0) is passed on and never
// answered. Pure: no I/O, time comes in as a monotonic microsecond count.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/bus.h"
#include "sim/mbap.h"
#include "sim/request_handler.h"

namespace sim {

// How long the gateway waits for a unit's reply, unless told otherwise.
constexpr uint32_t kDefaultGatewayTimeoutMs = 500;
constexpr uint32_t kMaxGatewayTimeoutMs = 60000;

enum class GatewayPath {
  kForward,  // requests reach the units
  kTimeout,  // the serial side gets no answer: 0x0B, after the time-out
  kNoPath,   // no path to the serial side: 0x0A, at once
};

// Faults of the gateway itself, beside the units' own; all off is a
// healthy gateway.
struct GatewayFaults {
  GatewayPath path = GatewayPath::kForward;
  bool staleNext = false;     // the next reply follows one with the previous transaction id
  bool split = false;         // replies go out a byte per TCP segment
  bool closeNext = false;     // the next request closes its connection, unanswered
  bool singleClient = false;  // a second client is closed as soon as it connects
  bool operator==(const GatewayFaults&) const = default;
};

struct GatewayTiming {
  int64_t timeoutUs = int64_t(kDefaultGatewayTimeoutMs) * 1000;
  // The serial line's rate, when its wire time is to count (--pace); 0: none.
  uint32_t pacedRate = 0;
};

struct Forwarded {
  bool forwarded = false;  // the bus heard it
  Outcome outcome;         // the bus's, when forwarded; else the request alone
  // The reply, absent for a broadcast (or a request too long for a frame).
  std::optional<Adu> reply;
  uint8_t gatewayException = 0;  // the reply's, when it is the gateway's own
  int64_t dueUs = 0;             // when the reply goes back
};

Forwarded Forward(const Adu& request, Bus& bus, const GatewayFaults& faults,
                  const GatewayTiming& timing, int64_t nowUs);

}  // namespace sim
