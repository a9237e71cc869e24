/*
 * Plays the resolver and the sockets from a script in the shared RecordingSockets, while a
 * separate map keeps the state of each open socket. GetAddressInfo lists one address per scripted
 * attempt, Socket gives each new socket the next attempt, Connect starts it, and Select settles it
 * and moves the clock. After that Send collects bytes in `sent` and Recv takes them from
 * `arrivals`; both queues belong to the network, not to a socket. A failing socket call leaves its
 * code for LastError, while the resolver returns its status directly. Reset has to run between
 * tests, since both states are static.
 */
#include "link/tests/recording_win32_sockets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

namespace {

constexpr SOCKET kFirstSocket = 100;
constexpr uint32_t kFirstAddress = 0x0a000001;  // 10.0.0.1

RecordingSockets& Net() { return RecordingSockets::Get(); }

// What the system knows of one socket.
struct SocketState {
  // A copy made when the socket is created, so later changes to the script do not reach it.
  ConnectAttempt attempt;
  bool nonBlocking = false;
  bool connecting = false;
  bool connected = false;
  int64_t readyAtUs = 0;
  int soError = 0;  // SO_ERROR: returned and reset by getsockopt
};

// Callers look up with operator[], so a closed or unknown handle gets a fresh, unconnected state,
// and Send and Recv on it fail with WSAENOTCONN.
std::map<SOCKET, SocketState>& Sockets() {
  static std::map<SOCKET, SocketState> sockets;
  return sockets;
}

// One getaddrinfo result with its address, freed as one block.
struct Entry {
  // Has to stay the first member: FreeAddressInfo casts the addrinfo pointer back to the Entry
  // that holds it.
  addrinfo info;
  sockaddr_in address;
};

// The reference is good until the next Record, which may move the elements of `calls`.
SocketCall& Record(SocketCall::Kind kind, SOCKET socket = INVALID_SOCKET) {
  SocketCall call;
  call.kind = kind;
  call.socket = socket;
  call.atUs = Net().nowUs;
  Net().calls.push_back(call);
  return Net().calls.back();
}

int Fail(int error) {
  Net().lastError = error;
  return SOCKET_ERROR;
}

// Looks at the first socket of a set only; others in it are ignored.
SOCKET SocketIn(const fd_set* set) {
  return set != nullptr && set->fd_count > 0 ? set->fd_array[0] : INVALID_SOCKET;
}

void Clear(fd_set* set) {
  if (set != nullptr) FD_ZERO(set);
}

bool Arrived(const Arrival& arrival) { return arrival.atUs <= Net().nowUs; }

}  // namespace

RecordingSockets& RecordingSockets::Get() {
  static RecordingSockets sockets;
  return sockets;
}

void RecordingSockets::Reset() {
  *this = RecordingSockets();
  attempts.push_back(ConnectAttempt());
  // The map lives outside RecordingSockets, so the assignment above does not empty it. Handles
  // start again at the same number, and old state would otherwise stick to them.
  Sockets().clear();
}

std::vector<SocketCall> RecordingSockets::Of(SocketCall::Kind kind) const {
  std::vector<SocketCall> found;
  for (const SocketCall& call : calls) {
    if (call.kind == kind) found.push_back(call);
  }
  return found;
}

std::vector<SocketCall::Kind> RecordingSockets::Kinds() const {
  std::vector<SocketCall::Kind> kinds;
  for (const SocketCall& call : calls)
    kinds.push_back(call.kind);
  return kinds;
}

int64_t MonotonicUs() { return Net().nowUs; }

void SleepUntilUs(int64_t untilUs) { Net().nowUs = std::max(Net().nowUs, untilUs); }

namespace win32_sockets {

int Startup(WORD, WSADATA* data) {
  Record(SocketCall::kStartup);
  *data = WSADATA();
  return 0;
}

int GetAddressInfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
  RecordingSockets& net = Net();
  Record(SocketCall::kGetAddrInfo);
  net.resolvedHost = node;
  net.resolvedService = service;
  if (net.resolveStatus != 0) return net.resolveStatus;  // *found is left as it was
  // At least one address is listed even when the script has no attempts.
  const size_t count = std::max<size_t>(net.attempts.size(), 1);
  Entry* entries = new Entry[count]();
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = entries[i];
    entry.address.sin_family = AF_INET;
    entry.address.sin_port = htons(u_short(std::atoi(service)));
    entry.address.sin_addr.s_addr = htonl(kFirstAddress + uint32_t(i));
    entry.info.ai_family = AF_INET;
    entry.info.ai_socktype = hints->ai_socktype;
    entry.info.ai_protocol = hints->ai_protocol;
    entry.info.ai_addrlen = sizeof entry.address;
    entry.info.ai_addr = reinterpret_cast<sockaddr*>(&entry.address);
    // The entries are one array linked in order, so only the head of the list may be given to
    // FreeAddressInfo.
    entry.info.ai_next = i + 1 < count ? &entries[i + 1].info : nullptr;
  }
  // Back at 0 once each list handed out has been freed.
  ++net.listsOut;
  *found = &entries[0].info;
  return 0;
}

void FreeAddressInfo(addrinfo* found) {
  Record(SocketCall::kFreeAddrInfo);
  --Net().listsOut;
  delete[] reinterpret_cast<Entry*>(found);
}

SOCKET Socket(int, int, int) {
  RecordingSockets& net = Net();
  // Counted before this call is recorded, or it would be one too high. Failed calls count as well:
  // if attempt 0 fails to give a socket, the next call uses attempt 1 and returns handle 101.
  const size_t index = net.Of(SocketCall::kSocket).size();
  SocketState state;
  if (index < net.attempts.size()) state.attempt = net.attempts[index];
  if (state.attempt.socketError != 0) {
    Record(SocketCall::kSocket);
    Fail(state.attempt.socketError);
    return INVALID_SOCKET;
  }
  const SOCKET socket = kFirstSocket + SOCKET(index);
  Record(SocketCall::kSocket, socket);
  Sockets()[socket] = state;
  ++net.socketsOpen;
  return socket;
}

int IoctlSocket(SOCKET socket, long command, u_long* argument) {
  SocketCall& call = Record(SocketCall::kIoctl, socket);
  call.command = command;
  SocketState& state = Sockets()[socket];
  if (command == long(FIONBIO)) {
    call.argument = *argument;
    state.nonBlocking = *argument != 0;
  } else if (command == long(FIONREAD)) {
    // The bytes that have come and can be read now.
    u_long queued = 0;
    // Stops at the first arrival that is still to come or is a close or reset. With 3 and 4 bytes
    // arrived and then a close, it tells 7; with the close in front, 0.
    for (const Arrival& arrival : Net().arrivals) {
      if (!Arrived(arrival) || arrival.kind != Arrival::kBytes) break;
      queued += u_long(arrival.bytes.size());
    }
    *argument = queued;
  }
  return 0;
}

int Connect(SOCKET socket, const sockaddr* address, int length) {
  SocketCall& call = Record(SocketCall::kConnect, socket);
  if (length >= int(sizeof(sockaddr_in)) && address->sa_family == AF_INET) {
    call.address = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
  }
  SocketState& state = Sockets()[socket];
  const ConnectAttempt& attempt = state.attempt;
  if (attempt.connectError == 0) {
    state.connected = true;
    return 0;
  }
  if (attempt.connectError == WSAEWOULDBLOCK) {
    // A blocking socket would wait here for the end, for as long as the
    // system's own connect time-out.
    if (!state.nonBlocking) {
      std::fprintf(stderr, "connect on a blocking socket\n");
      std::abort();
    }
    state.connecting = true;
    // The outcome is not known to the caller yet: a later Select reports it once the clock can
    // reach this time.
    state.readyAtUs = Net().nowUs + attempt.readyUs;
  }
  // WSAEWOULDBLOCK comes here too, as the normal answer of a connect under way. With another code
  // the socket stays unconnected.
  return Fail(attempt.connectError);
}

int Select(fd_set* readable, fd_set* writable, fd_set* failed, timeval* limit) {
  RecordingSockets& net = Net();
  // One wait concerns one socket: the first found in the read, write and exception sets, in that
  // order.
  SOCKET socket = SocketIn(readable);
  if (socket == INVALID_SOCKET) socket = SocketIn(writable);
  if (socket == INVALID_SOCKET) socket = SocketIn(failed);
  Record(SocketCall::kSelect, socket);
  if (limit == nullptr) {
    // Nothing here ends a wait without a limit but what the test scripted.
    std::fprintf(stderr, "select without a time limit\n");
    std::abort();
  }
  // At 2,000,000 us, a limit of 1 s and 500,000 us ends the wait at 3,500,000.
  const int64_t untilUs = net.nowUs + int64_t(limit->tv_sec) * kUsPerSecond + limit->tv_usec;
  SocketState& state = Sockets()[socket];
  const auto timedOut = [&] {
    net.nowUs = untilUs;
    Clear(readable);
    Clear(writable);
    Clear(failed);
    return 0;
  };
  // The sets left uncleared still hold the socket, which is how the caller learns what is ready.
  // The clock does not go back for something that came earlier.
  const auto ready = [&](int64_t atUs, bool inFailed) {
    net.nowUs = std::max(net.nowUs, atUs);
    if (inFailed) {
      Clear(readable);
      Clear(writable);
    } else {
      Clear(failed);
    }
    return 1;
  };
  // This error is for waits after the connect; a wait during it takes the attempt's own error
  // below.
  if (!state.connecting && net.selectError != 0) return Fail(net.selectError);
  if (state.connecting) {
    const ConnectAttempt& attempt = state.attempt;
    if (attempt.selectError != 0) return Fail(attempt.selectError);
    // An attempt that ends exactly at the limit is still in time. After a time-out `connecting`
    // stays set, so a further Select can yet complete it.
    if (!attempt.ready || state.readyAtUs > untilUs) return timedOut();
    // A connect that failed is reported in the exception set only, with
    // its reason in SO_ERROR; one that was made, in the write set.
    state.connecting = false;
    state.connected = attempt.soError == 0;
    state.soError = attempt.soError;
    return ready(state.readyAtUs, attempt.soError != 0);
  }
  // A write set is answered before arrivals are looked at: ready at once, or a full time-out when
  // sending is stalled.
  if (writable != nullptr) {
    if (net.sendStalled) return timedOut();
    return ready(net.nowUs, false);
  }
  // A close or a reset makes the socket readable as bytes do; Recv then tells which it was.
  if (readable != nullptr && !net.arrivals.empty() && net.arrivals.front().atUs <= untilUs) {
    return ready(net.arrivals.front().atUs, false);
  }
  return timedOut();
}

int GetSockOpt(SOCKET socket, int level, int name, char* value, int* length) {
  SocketCall& call = Record(SocketCall::kGetSockOpt, socket);
  call.level = level;
  call.name = name;
  if (level != SOL_SOCKET || name != SO_ERROR || *length < int(sizeof(int))) {
    return Fail(WSAENOPROTOOPT);
  }
  SocketState& state = Sockets()[socket];
  const int error = state.soError;
  // A second query therefore gives 0, so the caller has to keep the reason from the first.
  state.soError = 0;
  std::copy_n(reinterpret_cast<const char*>(&error), sizeof error, value);
  *length = sizeof error;
  return 0;
}

int SetSockOpt(SOCKET socket, int level, int name, const char* value, int length) {
  SocketCall& call = Record(SocketCall::kSetSockOpt, socket);
  call.level = level;
  call.name = name;
  // Checked before the copy, which reads a whole BOOL from `value`. The refused call is in the log
  // all the same.
  if (length < int(sizeof(BOOL))) return Fail(WSAEFAULT);
  std::copy_n(value, sizeof(BOOL), reinterpret_cast<char*>(&call.value));
  return 0;
}

int Send(SOCKET socket, const char* bytes, int count, int) {
  RecordingSockets& net = Net();
  Record(SocketCall::kSend, socket).count = count;
  if (!Sockets()[socket].connected) return Fail(WSAENOTCONN);
  if (net.sendError != 0) return Fail(net.sendError);
  int take = count;
  // Each entry limits one send, and 0 makes it fail as a full buffer would. With 3 and 0 queued,
  // sending 8 bytes takes 3, then fails, then takes the remaining 5.
  if (!net.sendTakes.empty()) {
    take = std::min(take, net.sendTakes.front());
    net.sendTakes.pop_front();
    if (take == 0) return Fail(WSAEWOULDBLOCK);
  }
  net.sent.insert(net.sent.end(), bytes, bytes + take);
  return take;
}

int Recv(SOCKET socket, char* into, int count, int) {
  RecordingSockets& net = Net();
  Record(SocketCall::kRecv, socket).count = count;
  if (!Sockets()[socket].connected) return Fail(WSAENOTCONN);
  // Bytes not due yet are not waited for; Select or SleepUntilUs has to move the clock to them
  // first.
  if (net.arrivals.empty() || !Arrived(net.arrivals.front())) return Fail(WSAEWOULDBLOCK);
  Arrival& arrival = net.arrivals.front();
  switch (arrival.kind) {
    case Arrival::kClose: return 0;  // and again for every recv after it
    // The reset stays in front like a close, so later calls fail again and nothing queued behind
    // it is reached.
    case Arrival::kReset: return Fail(WSAECONNRESET);
    case Arrival::kBytes: break;
  }
  // One call takes from one arrival only, even if more have come. Of 12 bytes a read of 5 leaves 7
  // in front for the next call.
  const int take = std::min(count, int(arrival.bytes.size()));
  std::copy_n(arrival.bytes.begin(), take, into);
  arrival.bytes.erase(arrival.bytes.begin(), arrival.bytes.begin() + take);
  if (arrival.bytes.empty()) net.arrivals.pop_front();
  return take;
}

int CloseSocket(SOCKET socket) {
  Record(SocketCall::kClose, socket);
  // Only the socket's own state goes. Arrivals not yet read stay queued and meet the next socket
  // that connects.
  Sockets().erase(socket);
  --Net().socketsOpen;
  return 0;
}

int LastError() { return Net().lastError; }

}  // namespace win32_sockets
