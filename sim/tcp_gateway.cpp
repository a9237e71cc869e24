/*
 * Serves Modbus TCP clients over non-blocking sockets inside the caller's poll loop and passes
 * their requests one at a time, across all clients, to a forwarding callback. Received bytes
 * become requests in a shared waiting queue; Progress takes the front one, holds its reply until
 * it is due, then queues the bytes on the client's connection and flushes them. In each round the
 * caller runs Progress, AddPollFds, DeadlineUs for the wait, then Service with the same vector.
 * Connections that end are first marked gone and erased later by Sweep.
 */
#include "sim/tcp_gateway.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/time_units.h"
#include "sim/host_port.h"

namespace sim {

namespace {

constexpr size_t kChunk = 1024;
// How long new connections wait after accept found no descriptor left.
constexpr int64_t kAcceptPauseUs = 500 * kUsPerMs;

bool WritePortFile(const std::string& path, uint16_t port, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(file, "%u\n", unsigned(port));
  std::fclose(file);
  return true;
}

// The port is in network byte order, and where it lies depends on the address family.
uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

TcpGateway::TcpGateway(Forwarder forward, Sent sent)
    : forward(std::move(forward)), sent(std::move(sent)) {}

TcpGateway::~TcpGateway() {
  for (Connection& connection : connections)
    Drop(connection);
  if (listener >= 0) close(listener);
}

// Binds the first resolved address that works. The port file is written after listen has
// succeeded, so whoever reads the port there can connect.
bool TcpGateway::Listen(const std::string& where, const std::string& portFile, std::string& error) {
  HostPort at;
  if (!ParseHostPort(where, at, error)) return false;
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With a null host, AI_PASSIVE yields the wildcard address; a named host is unaffected by it.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(at.port);
  const int status =
      getaddrinfo(at.host.empty() ? nullptr : at.host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    error = "Modbus TCP " + where + ": " + gai_strerror(status);
    return false;
  }
  int problem = 0;
  for (addrinfo* each = found; each != nullptr && listener < 0; each = each->ai_next) {
    const int fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (fd >= 0 && bind(fd, each->ai_addr, each->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      listener = fd;
    } else {
      // Saved before close and freeaddrinfo can change errno. When no address works, the last
      // one's error is told.
      problem = errno;
      if (fd >= 0) close(fd);
    }
  }
  freeaddrinfo(found);
  sockaddr_storage address = {};
  socklen_t length = sizeof address;
  // The port is asked of the socket, since a request for port 0 leaves the choice to the kernel.
  if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "Modbus TCP " + where + ": " + std::strerror(listener < 0 ? problem : errno);
    return false;
  }
  return portFile.empty() || WritePortFile(portFile, PortOf(address), error);
}

TcpGateway::Connection* TcpGateway::Find(uint64_t id) {
  for (Connection& connection : connections) {
    if (connection.id == id && !connection.gone) return &connection;
  }
  return nullptr;
}

// A request owes its client something in three stages: waiting, in flight, or as reply bytes not
// yet sent.
bool TcpGateway::Busy(const Connection& connection) const {
  if (!connection.unsent.empty()) return true;
  if (inFlight && inFlight->connection == connection.id) return true;
  return std::any_of(waiting.begin(), waiting.end(),
                     [&](const Waiting& each) { return each.connection == connection.id; });
}

// Marks without erasing, because callers are iterating over the connections. The cleared
// descriptor keeps a second Drop, as from the destructor, from closing a number the kernel has
// reused.
void TcpGateway::Drop(Connection& connection) {
  if (connection.fd >= 0) close(connection.fd);
  connection.fd = -1;
  connection.gone = true;
}

void TcpGateway::Sweep() {
  for (Connection& connection : connections) {
    // A client that has stopped sending still gets the replies it asked for.
    if (connection.inputEnded && !Busy(connection)) Drop(connection);
  }
  // Goes before the connections are erased, though Find skips gone ones already. Requests still
  // waiting are thus never forwarded for a client that left; one in flight stays and is settled in
  // Progress.
  std::erase_if(waiting, [this](const Waiting& each) { return Find(each.connection) == nullptr; });
  std::erase_if(connections, [](const Connection& connection) { return connection.gone; });
}

void TcpGateway::Accept(int64_t nowUs) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // The connection stays queued in the kernel, so polling the listener again at once would
    // return immediately, over and over.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      acceptAgainUs = nowUs + kAcceptPauseUs;
    return;
  }
  const bool another = std::any_of(connections.begin(), connections.end(),
                                   [](const Connection& each) { return !each.gone; });
  if (faults.singleClient && another) {
    close(fd);
    return;
  }
  const int on = 1;
  // A gateway answers a request as soon as it has the reply.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Connection connection;
  connection.fd = fd;
  // Requests refer to this id and not the descriptor, whose number may pass to a later client
  // while a reply is pending.
  connection.id = nextId++;
  connections.push_back(std::move(connection));
}

void TcpGateway::Receive(Connection& connection) {
  uint8_t buffer[kChunk];
  // One read per call; poll reports whatever is left beyond the buffer.
  const ssize_t got = read(connection.fd, buffer, sizeof buffer);
  if (got < 0) {
    if (errno != EAGAIN && errno != EINTR) Drop(connection);
    return;
  }
  if (got == 0) {
    connection.inputEnded = true;
    return;
  }
  connection.stream.Receive(buffer, size_t(got));
  Adu request;
  // One read may complete several requests or none. If closeNext strikes, requests queued earlier
  // by this client go too, at the next Sweep.
  while (connection.stream.Next(request)) {
    if (faults.closeNext) {
      faults.closeNext = false;
      Drop(connection);
      return;
    }
    waiting.push_back({connection.id, std::move(request)});
  }
  if (!connection.stream.Broken().empty()) {
    std::fprintf(stderr, "zv3sim: a Modbus TCP client sent %s: closed\n",
                 connection.stream.Broken().c_str());
    Drop(connection);
  }
}

void TcpGateway::Deliver(Connection& connection, const Adu& reply, int64_t nowUs) {
  std::vector<uint8_t> bytes = EncodeAdu(reply);
  if (faults.staleNext) {
    faults.staleNext = false;
    // The previous request's reply, as a gateway that lost track sends it
    // again; before any, this one's under the id before it.
    std::vector<uint8_t> stale = connection.lastReply;
    // For a first reply with transaction 7, the stale copy goes out under 6, followed by the real
    // one under 7.
    if (stale.empty()) {
      Adu before = reply;
      --before.transaction;
      stale = EncodeAdu(before);
    }
    connection.unsent.insert(connection.unsent.end(), stale.begin(), stale.end());
  }
  connection.unsent.insert(connection.unsent.end(), bytes.begin(), bytes.end());
  connection.lastReply = bytes;
  connection.nextByteUs = nowUs;
}

void TcpGateway::Flush(Connection& connection, int64_t nowUs) {
  if (connection.gone || connection.unsent.empty()) return;
  const bool split = faults.split;
  if (split && nowUs < connection.nextByteUs) return;
  // Split, a 12-byte reply takes 12 sends with 11 pauses between them.
  const size_t size = split ? 1 : connection.unsent.size();
  // MSG_NOSIGNAL turns a write to a closed client into an EPIPE error, where SIGPIPE could end the
  // process. A short send leaves the rest in unsent.
  const ssize_t put =
      send(connection.fd, connection.unsent.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (put < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(connection);
    return;
  }
  connection.unsent.erase(connection.unsent.begin(), connection.unsent.begin() + put);
  if (split) connection.nextByteUs = nowUs + kSplitPauseUs;
}

// Loops until a reply is not yet due or nothing waits, so one call may finish a request and start
// the next.
void TcpGateway::Progress(int64_t nowUs) {
  Sweep();
  for (;;) {
    if (inFlight) {
      if (nowUs < inFlight->forwarded.dueUs) break;
      const InFlight done = std::move(*inFlight);
      inFlight.reset();
      Connection* connection = Find(done.connection);
      // A client that went away meanwhile gets nothing; the unit did the work.
      if (connection != nullptr && done.forwarded.reply) {
        Deliver(*connection, *done.forwarded.reply, nowUs);
        sent(done.forwarded, EncodeAdu(*done.forwarded.reply), nowUs);
      }
      continue;
    }
    if (waiting.empty()) break;
    Waiting next = std::move(waiting.front());
    waiting.pop_front();
    // The request is carried out now; just its reply waits for dueUs.
    Forwarded forwarded = forward(next.request, nowUs);
    // A broadcast is answered by none: the next request goes on at once.
    if (forwarded.reply) inFlight = InFlight{next.connection, std::move(forwarded)};
  }
  for (Connection& connection : connections)
    Flush(connection, nowUs);
  // Removes clients whose last reply has just gone out after their input ended, and those whose
  // send failed.
  Sweep();
}

// Records each entry's index for Service, so entries already in the vector must keep their places.
void TcpGateway::AddPollFds(std::vector<pollfd>& fds, int64_t nowUs) {
  listenerAt = kNotPolled;
  if (listener >= 0 && nowUs >= acceptAgainUs) {
    acceptAgainUs = INT64_MIN;
    listenerAt = fds.size();
    fds.push_back({listener, POLLIN, 0});
  }
  for (Connection& connection : connections) {
    connection.at = kNotPolled;
    if (connection.gone) continue;
    // A socket at end of file always reads as ready and would end every wait at once. For the same
    // reason POLLOUT is asked only when a byte may go.
    short events = connection.inputEnded ? 0 : POLLIN;
    if (!connection.unsent.empty() && (!faults.split || nowUs >= connection.nextByteUs))
      events |= POLLOUT;
    // Even with no events asked, poll would report a hang-up, so the entry is left out.
    if (events == 0) continue;
    connection.at = fds.size();
    fds.push_back({connection.fd, events, 0});
  }
}

void TcpGateway::Service(const std::vector<pollfd>& fds, int64_t nowUs) {
  if (listenerAt != kNotPolled && (fds[listenerAt].revents & POLLIN)) Accept(nowUs);
  for (Connection& connection : connections) {
    // Accepted just now: no entry yet.
    if (connection.at == kNotPolled || connection.gone) continue;
    const short events = fds[connection.at].revents;
    // Hang-ups and errors go through read, which tells end of file from failure. POLLOUT needs no
    // case: Progress flushes all connections.
    if (events & (POLLIN | POLLHUP | POLLERR)) Receive(connection);
  }
  Progress(nowUs);
}

// INT64_MAX means no timed work. The waiting queue needs no deadline, as Progress leaves requests
// there only behind one in flight.
int64_t TcpGateway::DeadlineUs() const {
  int64_t due = INT64_MAX;
  if (inFlight) due = inFlight->forwarded.dueUs;
  if (acceptAgainUs != INT64_MIN) due = std::min(due, acceptAgainUs);
  if (faults.split) {
    for (const Connection& connection : connections) {
      if (!connection.gone && !connection.unsent.empty())
        due = std::min(due, connection.nextByteUs);
    }
  }
  return due;
}

}  // namespace sim
