// TcpSocket on POSIX sockets: non-blocking throughout, with poll for every
// wait, so that no call can outlast its deadline.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "link/monotonic_clock.h"
#include "link/tcp_socket.h"
#include "runtime/time_units.h"

namespace {

constexpr int kClosed = -1;

enum class Wait { kReady, kTimedOut };

// Waits for `events` on `fd` until `deadlineUs`. An error or a hang-up is
// ready too: the call that follows tells what it was.
Wait WaitFor(int fd, short events, int64_t deadlineUs) {
  pollfd entry = {fd, events, 0};
  for (;;) {
    int waitMs = -1;
    if (deadlineUs != TcpSocket::kNoDeadline) {
      const int64_t leftUs = deadlineUs - MonotonicUs();
      if (leftUs <= 0) return Wait::kTimedOut;
      // Rounded up: poll must not return just before the deadline.
      const int64_t leftMs = (leftUs + kUsPerMs - 1) / kUsPerMs;
      waitMs = leftMs > INT_MAX ? INT_MAX : int(leftMs);
    }
    const int ready = poll(&entry, 1, waitMs);
    if (ready > 0) return Wait::kReady;
    if (ready < 0 && errno != EINTR) return Wait::kReady;
  }
}

void SetOption(int fd, int level, int name) {
  const int on = 1;
  setsockopt(fd, level, name, &on, sizeof on);
}

// One address within the deadline: the connected socket, or kClosed with
// the system's code in `code`.
int ConnectTo(const addrinfo& address, int64_t deadlineUs, int& code) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  if (fd < 0) {
    code = errno;
    return kClosed;
  }
  int result = connect(fd, address.ai_addr, address.ai_addrlen);
  code = result == 0 ? 0 : errno;
  if (result != 0 && code == EINPROGRESS) {
    if (WaitFor(fd, POLLOUT, deadlineUs) == Wait::kTimedOut) {
      code = ETIMEDOUT;
    } else {
      socklen_t size = sizeof code;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
    }
  }
  if (code != 0) {
    close(fd);
    return kClosed;
  }
  return fd;
}

}  // namespace

namespace tcp_socket {

const int kNoAnswerCode = ETIMEDOUT;
const int kNotTakenCode = EINVAL;

PortError ConnectError(int code) {
  switch (code) {
    case ECONNREFUSED: return {PortError::kRefused, code};
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return {PortError::kUnreachable, code};
    case ETIMEDOUT: return {PortError::kTimedOut, code};
    default: return {PortError::kOther, code};
  }
}

PortError ResolveError(int status, int systemCode) {
  switch (status) {
    case EAI_SYSTEM: return {PortError::kOther, systemCode};
    case EAI_MEMORY: return {PortError::kOther, ENOMEM};
    // No such name, no address for it, or no name server that could say.
    default: return {PortError::kNameNotFound, status};
  }
}

}  // namespace tcp_socket

TcpSocket::TcpSocket() : handle(kClosed) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::IsOpen() const { return handle != kClosed; }

bool TcpSocket::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  error = PortError();
  const int64_t deadlineUs = MonotonicUs() + int64_t(timeoutMs) * kUsPerMs;
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) {
    error = tcp_socket::ResolveError(status, errno);
    return false;
  }
  int code = ETIMEDOUT;
  for (const addrinfo* each = found; each != nullptr && handle == kClosed; each = each->ai_next) {
    if (MonotonicUs() >= deadlineUs) {
      code = ETIMEDOUT;
      break;
    }
    handle = ConnectTo(*each, deadlineUs, code);
  }
  freeaddrinfo(found);
  if (handle == kClosed) {
    error = tcp_socket::ConnectError(code);
    return false;
  }
  SetOption(handle, IPPROTO_TCP, TCP_NODELAY);
  SetOption(handle, SOL_SOCKET, SO_KEEPALIVE);
  return true;
}

void TcpSocket::Close() {
  if (handle != kClosed) close(handle);
  handle = kClosed;
  error = PortError();
}

uint32_t TcpSocket::Send(const uint8_t* bytes, uint32_t count, int64_t deadlineUs) {
  if (handle == kClosed || error.kind == PortError::kGone) return 0;
  uint32_t sent = 0;
  while (sent < count) {
    // A peer that has gone must not end the program with SIGPIPE.
    const ssize_t put = send(handle, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (put > 0) {
      sent += uint32_t(put);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(handle, POLLOUT, deadlineUs) == Wait::kTimedOut) break;
    } else if (errno != EINTR) {
      MarkGone(errno);
      break;
    }
  }
  return sent;
}

uint32_t TcpSocket::Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) {
  if (handle == kClosed || error.kind == PortError::kGone || count == 0) return 0;
  for (;;) {
    const ssize_t got = recv(handle, into, count, 0);
    if (got > 0) return uint32_t(got);
    if (got == 0) {
      MarkGone(0);  // the peer closed its side
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(handle, POLLIN, deadlineUs) == Wait::kTimedOut) return 0;
    } else if (errno != EINTR) {
      MarkGone(errno);
      return 0;
    }
  }
}

uint32_t TcpSocket::Pending() {
  int queued = 0;
  if (handle == kClosed || ioctl(handle, FIONREAD, &queued) != 0 || queued < 0) return 0;
  return uint32_t(queued);
}
