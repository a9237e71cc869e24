#include "link/tests/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/stopwatch.h"

namespace {

constexpr int kReadWaitMs = 10000;
constexpr int kAcceptPollMs = 20;
// How long a byte sent alone may take to leave, before the next goes.
constexpr int kByteLeaveWaitMs = 2000;

bool Readable(int fd, int waitMs) {
  pollfd entry = {fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&entry, 1, waitMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Peer::~Peer() { Close(); }

void Peer::Close() {
  if (fd >= 0) close(fd);
  fd = -1;
}

Bytes Peer::Read(size_t count) {
  Bytes bytes;
  const Stopwatch clock;
  while (fd >= 0 && bytes.size() < count) {
    const long long leftMs = kReadWaitMs - clock.ElapsedMs();
    if (leftMs <= 0 || !Readable(fd, int(leftMs))) break;
    uint8_t buffer[512];
    const size_t want = std::min(count - bytes.size(), sizeof buffer);
    const ssize_t got = read(fd, buffer, want);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

void Peer::Write(const Bytes& bytes) {
  if (fd >= 0 && !bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void Peer::WriteByteByByte(const Bytes& bytes) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  for (uint8_t byte : bytes) {
    send(fd, &byte, 1, MSG_NOSIGNAL);
    // Out of the send queue: the next byte cannot join its segment.
    const Stopwatch clock;
    int queued = 0;
    while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && clock.ElapsedMs() < kByteLeaveWaitMs)
      PauseMs(1);
  }
}

bool Peer::AwaitClosed() {
  const Stopwatch clock;
  uint8_t byte;
  while (fd >= 0 && clock.ElapsedMs() < kReadWaitMs) {
    if (!Readable(fd, kReadWaitMs)) return false;
    const ssize_t got = read(fd, &byte, 1);
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return true;
  }
  return false;
}

LoopbackServer::LoopbackServer(Script script) : script(std::move(script)) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // a free one
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  port_ = ntohs(address.sin_port);
  listener = fd;
  thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  StopListening();
  if (thread.joinable()) thread.join();
  if (listener >= 0) close(listener);
}

LineAddress LoopbackServer::Address(LineKind kind) const {
  return LineAddress{kind, "", "127.0.0.1", port_};
}

void LoopbackServer::StopListening() {
  stopping = true;
  // A listening socket shut down takes no more connections: connects are
  // refused at once, and the accept loop wakes up.
  if (listener >= 0) shutdown(listener, SHUT_RDWR);
}

bool LoopbackServer::AwaitFinished(int count) const {
  return PollUntil([&] { return finished >= count; });
}

void LoopbackServer::Serve() {
  int connection = 0;
  while (!stopping) {
    if (!Readable(listener, kAcceptPollMs)) continue;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Peer peer(fd);
    script(peer, connection++);
    ++finished;
  }
}

void Signal::Raise() {
  std::lock_guard<std::mutex> lock(mutex);
  raised = true;
  changed.notify_all();
}

bool Signal::Await() {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(kConditionWaitMs),
                          [this] { return raised; });
}
