// TcpSocket on winsock 2: a non-blocking socket (FIONBIO) with select for
// every wait, so that no call can outlast its deadline. A connect that is
// under way reports its end in select's write set when it is made, and in
// its exception set when it failed, with the reason in SO_ERROR.
#include <climits>
#include <string>

#include "link/monotonic_clock.h"
#include "link/tcp_socket.h"
#include "link/win32_sockets.h"
#include "runtime/time_units.h"

namespace ws = win32_sockets;

namespace {

const TcpSocket::Handle kClosed = TcpSocket::Handle(INVALID_SOCKET);

SOCKET SocketOf(TcpSocket::Handle handle) { return SOCKET(handle); }

// Winsock is started once for the program, at the first connect, and
// left to the system to end with it.
int StartWinsock() {
  static const int result = [] {
    WSADATA data;
    return ws::Startup(MAKEWORD(2, 2), &data);
  }();
  return result;
}

// kFailed: select itself failed, with the reason in WSAGetLastError.
enum class Wait { kReady, kTimedOut, kFailed };
enum class Direction { kRead, kWrite };

// Waits until `socket` can be read or written (or has failed) by
// `deadlineUs`. An error is ready too: for a send or a receive, the call
// that follows tells what it was.
Wait WaitFor(SOCKET socket, Direction direction, int64_t deadlineUs, bool* failed = nullptr) {
  for (;;) {
    timeval wait = {};
    timeval* limit = nullptr;
    if (deadlineUs != TcpSocket::kNoDeadline) {
      const int64_t leftUs = deadlineUs - MonotonicUs();
      if (leftUs <= 0) return Wait::kTimedOut;
      const int64_t seconds = leftUs / kUsPerSecond;
      wait.tv_sec = long(seconds > LONG_MAX ? LONG_MAX : seconds);
      wait.tv_usec = long(leftUs % kUsPerSecond);
      limit = &wait;
    }
    fd_set ready, errors;
    FD_ZERO(&ready);
    FD_ZERO(&errors);
    FD_SET(socket, &ready);
    FD_SET(socket, &errors);
    const int count = ws::Select(direction == Direction::kRead ? &ready : nullptr,
                                 direction == Direction::kWrite ? &ready : nullptr, &errors, limit);
    if (count == SOCKET_ERROR) {
      if (ws::LastError() == WSAEINTR) continue;
      return Wait::kFailed;
    }
    if (count > 0) {
      if (failed != nullptr) *failed = FD_ISSET(socket, &errors) != 0;
      return Wait::kReady;
    }
    // select may end a little before its time: the deadline decides.
  }
}

void SetOption(SOCKET socket, int level, int name) {
  const BOOL on = TRUE;
  ws::SetSockOpt(socket, level, name, reinterpret_cast<const char*>(&on), sizeof on);
}

// One address within the deadline: the connected socket, or
// INVALID_SOCKET with the system's code in `code`.
SOCKET ConnectTo(const addrinfo& address, int64_t deadlineUs, int& code) {
  const SOCKET socket = ws::Socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (socket == INVALID_SOCKET) {
    code = ws::LastError();
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  code = 0;
  if (ws::IoctlSocket(socket, FIONBIO, &nonBlocking) != 0) {
    code = ws::LastError();
  } else if (ws::Connect(socket, address.ai_addr, int(address.ai_addrlen)) == SOCKET_ERROR) {
    code = ws::LastError();
    if (code == WSAEWOULDBLOCK) {
      bool failed = false;
      const Wait wait = WaitFor(socket, Direction::kWrite, deadlineUs, &failed);
      if (wait == Wait::kTimedOut) {
        code = WSAETIMEDOUT;
      } else if (wait == Wait::kFailed) {
        // The connect is still under way, and SO_ERROR says nothing of it.
        code = ws::LastError();
      } else {
        code = 0;
        int size = sizeof code;
        if (ws::GetSockOpt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) !=
            0)
          code = ws::LastError();
        // Failed, and the reason already taken back: the connect was refused.
        if (failed && code == 0) code = WSAECONNREFUSED;
      }
    }
  }
  if (code != 0) {
    ws::CloseSocket(socket);
    return INVALID_SOCKET;
  }
  return socket;
}

// A failed send or receive that leaves the connection as it is.
bool MeansWait(int code) { return code == WSAEWOULDBLOCK || code == WSAEINTR; }

}  // namespace

namespace tcp_socket {

const int kNoAnswerCode = WSAETIMEDOUT;
const int kNotTakenCode = WSAEINVAL;

PortError ConnectError(int code) {
  switch (code) {
    case WSAECONNREFUSED: return {PortError::kRefused, code};
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN: return {PortError::kUnreachable, code};
    case WSAETIMEDOUT: return {PortError::kTimedOut, code};
    default: return {PortError::kOther, code};
  }
}

PortError ResolveError(int status, int) {
  // getaddrinfo answers with the system's own codes: EAI_NONAME is
  // WSAHOST_NOT_FOUND, EAI_AGAIN WSATRY_AGAIN, EAI_FAIL WSANO_RECOVERY.
  switch (status) {
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY: return {PortError::kNameNotFound, status};
    default: return {PortError::kOther, status};
  }
}

}  // namespace tcp_socket

TcpSocket::TcpSocket() : handle(kClosed) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::IsOpen() const { return handle != kClosed; }

bool TcpSocket::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  error = PortError();
  const int64_t deadlineUs = MonotonicUs() + int64_t(timeoutMs) * kUsPerMs;
  if (const int started = StartWinsock(); started != 0) {
    error = {PortError::kOther, started};
    return false;
  }
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ws::GetAddressInfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) {
    error = tcp_socket::ResolveError(status, status);
    return false;
  }
  int code = WSAETIMEDOUT;
  SOCKET socket = INVALID_SOCKET;
  for (const addrinfo* each = found; each != nullptr && socket == INVALID_SOCKET;
       each = each->ai_next) {
    if (MonotonicUs() >= deadlineUs) {
      code = WSAETIMEDOUT;
      break;
    }
    socket = ConnectTo(*each, deadlineUs, code);
  }
  ws::FreeAddressInfo(found);
  if (socket == INVALID_SOCKET) {
    error = tcp_socket::ConnectError(code);
    return false;
  }
  SetOption(socket, IPPROTO_TCP, TCP_NODELAY);
  SetOption(socket, SOL_SOCKET, SO_KEEPALIVE);
  handle = Handle(socket);
  return true;
}

void TcpSocket::Close() {
  if (handle != kClosed) ws::CloseSocket(SocketOf(handle));
  handle = kClosed;
  error = PortError();
}

uint32_t TcpSocket::Send(const uint8_t* bytes, uint32_t count, int64_t deadlineUs) {
  if (handle == kClosed || error.kind == PortError::kGone) return 0;
  uint32_t sent = 0;
  while (sent < count) {
    const int put = ws::Send(SocketOf(handle), reinterpret_cast<const char*>(bytes + sent),
                             int(count - sent), 0);
    if (put > 0) {
      sent += uint32_t(put);
      continue;
    }
    const int code = ws::LastError();
    if (!MeansWait(code)) {
      MarkGone(code);
      break;
    }
    const Wait wait = WaitFor(SocketOf(handle), Direction::kWrite, deadlineUs);
    // A select that fails on a connected socket (the network down, no
    // socket any more) fails again if asked again.
    if (wait == Wait::kFailed) MarkGone(ws::LastError());
    if (wait != Wait::kReady) break;
  }
  return sent;
}

uint32_t TcpSocket::Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) {
  if (handle == kClosed || error.kind == PortError::kGone || count == 0) return 0;
  const int size = count > uint32_t(INT_MAX) ? INT_MAX : int(count);
  for (;;) {
    const int got = ws::Recv(SocketOf(handle), reinterpret_cast<char*>(into), size, 0);
    if (got > 0) return uint32_t(got);
    if (got == 0) {
      MarkGone(0);  // the peer closed its side
      return 0;
    }
    const int code = ws::LastError();
    if (!MeansWait(code)) {
      MarkGone(code);
      return 0;
    }
    const Wait wait = WaitFor(SocketOf(handle), Direction::kRead, deadlineUs);
    if (wait == Wait::kFailed) MarkGone(ws::LastError());
    if (wait != Wait::kReady) return 0;
  }
}

uint32_t TcpSocket::Pending() {
  u_long queued = 0;
  if (handle == kClosed || ws::IoctlSocket(SocketOf(handle), FIONREAD, &queued) != 0) return 0;
  return uint32_t(queued);
}
