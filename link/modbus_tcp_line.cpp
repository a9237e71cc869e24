#include "link/modbus_tcp_line.h"

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

// Transaction ids count up from where the clock stands when the line is
// made, so that a line made anew (at each open) does not begin with the
// ids of the one before: a gateway that still holds a reply of the
// connection before cannot pass it off as one of this one's.
ModbusTcpLine::ModbusTcpLine(const NetworkOptions& options)
    : NetworkLine(options), nextTransaction(uint16_t(MonotonicUs() / kUsPerMs)) {}

bool ModbusTcpLine::Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) {
  if (!mbap::AppendRequest(frame, size, nextTransaction, out)) return false;
  awaiting = true;
  awaitedTransaction = nextTransaction++;
  awaitedUnit = frame[0];
  return true;
}

void ModbusTcpLine::Unwrap(const uint8_t* bytes, uint32_t count) {
  reader.Take(bytes, count);
  mbap::Frame frame;
  while (reader.Next(frame)) {
    const bool answers = awaiting && frame.protocol == mbap::kModbusProtocol &&
                         frame.transaction == awaitedTransaction && frame.unit == awaitedUnit;
    if (!answers) continue;
    // Only the first: a reply sent again is as stale as a late one.
    awaiting = false;
    mbap::AppendRtu(frame, Received());
  }
}

void ModbusTcpLine::Restart() {
  reader.Clear();
  awaiting = false;
}
