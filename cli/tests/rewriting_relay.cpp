#include "cli/tests/rewriting_relay.h"

#include <algorithm>

namespace {

// Each read waits this long, so that the relay sees a stop in time.
constexpr uint32_t kReadWaitMs = 100;
// The rest of a frame once it has begun, and the simulator's reply: far
// beyond any wire time, for a loaded machine.
constexpr int kFrameWaitMs = 3000;
constexpr size_t kRequestSize = 8;
constexpr size_t kWriteCountAt = 6;  // of a request of function 16
constexpr size_t kWriteHeadSize = 9;
constexpr size_t kReplyHeaderSize = 5;
constexpr size_t kWriteReplySize = 8;
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kReadHolding = 3, kReadInput = 4, kWriteMultiple = 16;
constexpr size_t kCrcSize = 2;

bool Configure(SerialPort& port) {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadTotalTimeoutConstant = kReadWaitMs;
  timeouts.WriteTotalTimeoutConstant = kFrameWaitMs;
  return port.SetLineState(1, 19200, 8, NOPARITY, ONESTOPBIT) && port.SetTimeouts(timeouts);
}

}  // namespace

Bytes WithByte(const Bytes& frame, size_t at, uint8_t value) {
  Bytes changed(frame.begin(), frame.end() - kCrcSize);
  changed[at] = value;
  return WithCrc(changed);
}

RewritingRelay::RewritingRelay(const std::string& simLink, Rewrite rewrite)
    : rewrite(std::move(rewrite)) {
  opened = cable.ok() && zv3Side.Open(cable.path(1).c_str()) && simSide.Open(simLink.c_str()) &&
           Configure(zv3Side) && Configure(simSide);
  if (opened) thread = std::thread([this] { Serve(); });
}

RewritingRelay::~RewritingRelay() {
  stopping = true;
  if (thread.joinable()) thread.join();
}

bool RewritingRelay::ReadMore(SerialPort& port, Bytes& frame, size_t count) {
  const size_t want = frame.size() + count;
  for (int waitedMs = 0; frame.size() < want && waitedMs < kFrameWaitMs && !stopping;) {
    uint8_t bytes[256];
    const uint32_t got = port.Read(bytes, uint32_t(std::min(want - frame.size(), sizeof bytes)));
    frame.insert(frame.end(), bytes, bytes + got);
    if (got == 0) waitedMs += int(kReadWaitMs);
  }
  return frame.size() == want;
}

bool RewritingRelay::ReadRequest(Bytes& request) {
  request.clear();
  // Waits for the first byte until the relay stops.
  while (request.empty()) {
    if (stopping) return false;
    uint8_t first;
    if (zv3Side.Read(&first, 1) == 1) request.push_back(first);
  }
  if (!ReadMore(zv3Side, request, kRequestSize - 1)) return false;
  if (request[1] != kWriteMultiple) return true;
  return ReadMore(zv3Side, request, kWriteHeadSize + request[kWriteCountAt] - kRequestSize);
}

bool RewritingRelay::ReadReply(Bytes& reply) {
  reply.clear();
  if (!ReadMore(simSide, reply, kReplyHeaderSize)) return false;
  if (reply[1] & kExceptionBit) return true;
  const bool read = reply[1] == kReadHolding || reply[1] == kReadInput;
  return ReadMore(simSide, reply, read ? reply[2] : kWriteReplySize - kReplyHeaderSize);
}

void RewritingRelay::Serve() {
  Bytes request, reply;
  while (!stopping) {
    // A request cut short is dropped, as a slave drops it.
    if (!ReadRequest(request)) continue;
    simSide.Write(request.data(), uint32_t(request.size()));
    if (!ReadReply(reply)) reply.clear();
    const Bytes given = rewrite(request, reply);
    if (!given.empty()) zv3Side.Write(given.data(), uint32_t(given.size()));
  }
}
