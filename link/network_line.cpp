#include "link/network_line.h"

#include <algorithm>

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

NetworkLine::NetworkLine(const NetworkOptions& options) : options(options), chunk() {}

NetworkLine::~NetworkLine() = default;

bool NetworkLine::Open(const LineAddress& where) {
  address = where;
  configured = false;
  requestOut = false;
  error = PortError();
  open = Connect();
  if (!open) socket.Close();
  return open;
}

void NetworkLine::Close() {
  socket.Close();
  Restart();
  received.clear();
  open = false;
  configured = false;
  requestOut = false;
  error = PortError();
}

bool NetworkLine::Connect() {
  Restart();
  received.clear();
  if (!socket.Connect(address.host, address.port, options.connectTimeoutMs)) {
    error = socket.LastError();
    return false;
  }
  error = PortError();
  if (!Greet()) {
    if (error.kind == PortError::kNone) error = socket.LastError();
    return false;
  }
  return true;
}

bool NetworkLine::Reconnect() {
  socket.Close();
  int code = 0;
  if (Connect() && (!configured || Apply(settings, code))) return true;
  // Whatever kept the line from coming back, it is still the line that
  // went: the request fails as the one before did.
  const int why = error.kind == PortError::kNone ? code : error.code;
  socket.Close();
  error = {PortError::kGone, why};
  return false;
}

void NetworkLine::NoteGone() {
  // Between requests the next Send connects again, unseen by the master.
  if (requestOut && socket.LastError().kind == PortError::kGone) error = socket.LastError();
}

bool NetworkLine::Apply(const LineSettings&, int&) { return true; }

bool NetworkLine::Configure(const LineSettings& wanted) {
  if (!open) return false;
  settings = wanted;
  configured = true;
  // Taken to the next connection, when it is made.
  if (!Connected()) return true;
  int code = 0;
  const bool taken = Apply(settings, code);
  if (!Connected()) return true;
  if (!taken) {
    error = {PortError::kSettingsRefused, code};
    return false;
  }
  if (error.kind == PortError::kSettingsRefused) error = PortError();
  return true;
}

bool NetworkLine::SendRaw(const uint8_t* bytes, uint32_t count, int64_t deadlineUs) {
  const uint32_t sent = socket.Send(bytes, count, deadlineUs);
  NoteGone();
  return sent == count;
}

uint32_t NetworkLine::Send(const uint8_t* frame, uint16_t size, int64_t) {
  if (!open) return 0;
  if (!Connected() && !Reconnect()) return 0;
  outgoing.clear();
  if (!Wrap(frame, size, outgoing)) return 0;
  requestOut = true;
  const bool whole = SendRaw(outgoing.data(), uint32_t(outgoing.size()), WriteDeadlineUs(size));
  // A frame cut short is no frame for the server: none of it counts.
  return whole ? size : 0;
}

bool NetworkLine::ReceiveSome(int64_t deadlineUs) {
  const uint32_t got = socket.Receive(chunk, kChunkSize, deadlineUs);
  if (got == 0) {
    NoteGone();
    return false;
  }
  Unwrap(chunk, got);
  return true;
}

uint32_t NetworkLine::Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) {
  if (!open) return 0;
  if (deadlineUs == kNoDeadline) deadlineUs = BudgetDeadlineUs(count);
  if (Connected()) {
    while (received.size() < count && ReceiveSome(deadlineUs)) {
    }
  } else if (received.empty() && error.kind != PortError::kGone && deadlineUs != kNoDeadline) {
    // A connection dropped between requests is silence until the next Send.
    ::SleepUntilUs(deadlineUs);
  }
  const uint32_t taken = std::min(count, uint32_t(received.size()));
  std::copy_n(received.begin(), taken, into);
  received.erase(received.begin(), received.begin() + taken);
  return taken;
}

uint32_t NetworkLine::ReceiveArrived(uint8_t* into, uint32_t count) {
  if (!open) return 0;
  // What the system has already is read without waiting for more.
  while (received.size() < count && Connected() && socket.Pending() > 0 &&
         ReceiveSome(MonotonicUs())) {
  }
  const uint32_t taken = std::min(count, uint32_t(received.size()));
  std::copy_n(received.begin(), taken, into);
  received.erase(received.begin(), received.begin() + taken);
  return taken;
}

void NetworkLine::Drain(Drop what) {
  // Nothing waits to go out here: a send is done once the system has it.
  // What has come is unwrapped all the same, so that whatever the protocol
  // keeps track of (a frame's place in the stream, telnet's options) stays
  // in step. Before a request, a connection found dropped is made again by
  // its Send. Out of step under a request (both ways), what the server
  // sends right behind is heard out too, until a quiet spell: a server that
  // says something and closes (ser2net refusing a second client) has
  // closed under the request, however its close trails its words.
  if (what == Drop::kReceived) requestOut = false;
  if (open) {
    const int64_t quietUs = what == Drop::kBoth ? kOutOfStepQuietUs : 0;
    // A server that never stops talking is not heard out for ever, nor
    // read from for ever when what it sends is always there already.
    const int64_t endUs = MonotonicUs() + kOutOfStepBoundUs;
    while (Connected() && MonotonicUs() < endUs &&
           ReceiveSome(std::min(MonotonicUs() + quietUs, endUs))) {
    }
  }
  received.clear();
}

uint32_t NetworkLine::Pending() {
  if (!open) return 0;
  return uint32_t(received.size()) + socket.Pending();
}

int64_t NetworkLine::NowUs() const { return MonotonicUs(); }

void NetworkLine::SleepUntilUs(int64_t untilUs) { ::SleepUntilUs(untilUs); }

int64_t NetworkLine::ReplyAllowanceUs() const {
  return int64_t(options.replyAllowanceMs) * kUsPerMs;
}

int64_t NetworkLine::BudgetDeadlineUs(uint32_t count) const {
  const LineTimeouts& t = settings.timeouts;
  const int64_t budgetMs = int64_t(t.readPerByteMs) * count + t.readConstantMs;
  if (!configured || budgetMs == 0) return TcpSocket::kNoDeadline;
  return MonotonicUs() + budgetMs * kUsPerMs + ReplyAllowanceUs();
}

int64_t NetworkLine::WriteDeadlineUs(uint16_t size) const {
  const LineTimeouts& t = settings.timeouts;
  int64_t budgetMs = int64_t(t.writePerByteMs) * size + t.writeConstantMs;
  // A server that takes nothing in is not waited for longer than one that
  // does not accept the connection.
  if (!configured || budgetMs == 0) budgetMs = options.connectTimeoutMs;
  return MonotonicUs() + budgetMs * kUsPerMs + ReplyAllowanceUs();
}
