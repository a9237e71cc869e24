/*
 * Carries TCP connections between a loopback port of its own and a target port, on one thread that
 * owns the sockets and the buffers. The public calls change a wanted state under the mutex, wake
 * that thread through a pipe and wait until it has taken the change, so its effect is in place
 * when they return. Run repeats one cycle: take what is wanted, poll, move bytes for each pair,
 * then accept. Only the wanted state, its two counters and the held bytes are shared between
 * threads.
 */
#include "cli/tests/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kChunk = 16384;
// A side's bytes not yet written, beyond which it is not read from.
constexpr size_t kMaxPending = 1 << 20;
constexpr int kBacklog = 16;

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

// A socket on the loopback port (0: one the system picks) that shares it
// only with the relay's own sockets: SO_REUSEPORT, which a broker does not
// set, is needed by every socket bound to it.
int BoundSocket(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  sockaddr_in address = Loopback(port);
  // The option has to be set before bind. A socket that is bound but not listening refuses
  // connections, so the holder alone keeps the port closed.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what `from` has into `into`; false at its end or on an error.
bool ReadInto(int from, std::string& into) {
  char buffer[kChunk];
  const ssize_t got = read(from, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, size_t(got));
    return true;
  }
  // A read of 0 is the peer's end and gives false; an interrupted or empty read keeps the pair.
  return got < 0 && (errno == EAGAIN || errno == EINTR);
}

// Writes what it can of `pending` to `to`; false on an error.
bool WriteFrom(int to, std::string& pending) {
  // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE and end the whole test program.
  const ssize_t put = send(to, pending.data(), pending.size(), MSG_NOSIGNAL);
  if (put >= 0) {
    pending.erase(0, size_t(put));
    return true;
  }
  return errno == EAGAIN || errno == EINTR;
}

}  // namespace

TcpRelay::TcpRelay() {
  holder = BoundSocket(0);
  if (holder < 0) return;
  sockaddr_in address = {};
  socklen_t size = sizeof address;
  if (getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(holder);
    holder = -1;
    return;
  }
  // Set before the thread starts and not changed after, so both threads read it without the lock.
  port_ = ntohs(address.sin_port);
  thread = std::thread(&TcpRelay::Run, this);
}

TcpRelay::~TcpRelay() {
  if (thread.joinable()) {
    Change([](Wanted& w) { w.stop = true; });
    thread.join();
  }
  // Only after the join, since the thread polls and drains the pipe until it ends.
  for (int fd : {holder, wake[0], wake[1]})
    if (fd >= 0) close(fd);
}

void TcpRelay::Open(int port) {
  Change([port](Wanted& w) { w.target = port; });
}

void TcpRelay::Close() {
  Change([](Wanted& w) { w.target = 0; });
}

void TcpRelay::Hold() {
  Change([](Wanted& w) { w.holding = true; });
}

std::string TcpRelay::Held() {
  std::lock_guard<std::mutex> lock(mutex);
  return held;
}

void TcpRelay::Cut() {
  Change([](Wanted& w) { w.cut = true; });
}

void TcpRelay::Change(const std::function<void(Wanted&)>& change) {
  if (!thread.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex);
  change(wanted);
  // With asked at 4 this change is number 5, and the wait ends once done reaches 5. One pass of
  // the thread may take several changes together.
  const unsigned mine = ++asked;
  // The byte only wakes poll; its value is not used. If the pipe is full the write fails
  // harmlessly, as the bytes already there wake the thread.
  const char poke = 0;
  (void)!write(wake[1], &poke, 1);
  taken.wait(lock, [&] { return done >= mine; });
}

bool TcpRelay::TakeWanted() {
  std::lock_guard<std::mutex> lock(mutex);
  if (done == asked) return true;
  if (wanted.target != 0 && listener < 0) {
    listener = BoundSocket(port_);
    if (listener >= 0 && listen(listener, kBacklog) != 0) {
      close(listener);
      listener = -1;
    }
  } else if (wanted.target == 0 && listener >= 0) {
    close(listener);
    listener = -1;
  }
  if (wanted.cut) {
    for (Pair& pair : pairs) {
      // Lost with the line: nothing more is passed on.
      pair.toServer.clear();
      pair.toClient.clear();
      End(pair);
    }
    pairs.clear();
    wanted.cut = false;
    wanted.holding = false;
  }
  // Only the step from not holding to holding empties the held bytes: a second Hold keeps them,
  // and after a cut they can still be read.
  if (!now.holding && wanted.holding) held.clear();
  now = wanted;
  // Counted as taken only after the listener and the pairs have been changed, which is what the
  // waiting caller relies on.
  done = asked;
  taken.notify_all();
  return !now.stop;
}

void TcpRelay::Accept() {
  const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(now.target);
  if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // As the broker would: nobody there.
    if (server >= 0) close(server);
    close(client);
    return;
  }
  // Only after connect, which on a non-blocking socket could return before it is done and be taken
  // for a refusal. From here on, a slow peer must not block the one thread that serves every pair.
  SetNonBlocking(client);
  SetNonBlocking(server);
  Pair pair;
  pair.client = client;
  pair.server = server;
  pairs.push_back(pair);
}

bool TcpRelay::Pass(Pair& pair, short clientEvents, short serverEvents) {
  const short ending = POLLERR | POLLHUP;
  // Input is looked at before a hang-up, so that bytes sent just before the peer closed are still
  // read; the end then shows as a read of 0.
  if (clientEvents & POLLIN) {
    std::string got;
    if (!ReadInto(pair.client, got)) return false;
    if (now.holding) {
      // Held reads these bytes from the test's thread.
      std::lock_guard<std::mutex> lock(mutex);
      held += got;
    } else {
      pair.toServer += got;
    }
  } else if (clientEvents & ending) {
    return false;
  }
  if ((serverEvents & POLLIN) && !ReadInto(pair.server, pair.toClient)) return false;
  if (!(serverEvents & POLLIN) && (serverEvents & ending)) return false;
  if (!pair.toServer.empty() && !WriteFrom(pair.server, pair.toServer)) return false;
  if (!pair.toClient.empty() && !WriteFrom(pair.client, pair.toClient)) return false;
  return true;
}

void TcpRelay::End(Pair& pair) {
  if (!pair.toClient.empty()) WriteFrom(pair.client, pair.toClient);
  if (!pair.toServer.empty()) WriteFrom(pair.server, pair.toServer);
  close(pair.client);
  close(pair.server);
}

void TcpRelay::Run() {
  std::vector<pollfd> entries;
  while (TakeWanted()) {
    entries.clear();
    entries.push_back({wake[0], POLLIN, 0});
    entries.push_back({listener, POLLIN, 0});  // ignored while -1
    for (const Pair& pair : pairs) {
      const short toClient = pair.toClient.empty() ? 0 : POLLOUT;
      const short toServer = pair.toServer.empty() ? 0 : POLLOUT;
      // A side is read only while the bytes waiting for the other side are below the limit. At
      // 1048576 pending, POLLIN is left out until a write brings them down; a last read can
      // overshoot by less than one chunk.
      entries.push_back(
          {pair.client, short((pair.toServer.size() < kMaxPending ? POLLIN : 0) | toClient), 0});
      entries.push_back(
          {pair.server, short((pair.toClient.size() < kMaxPending ? POLLIN : 0) | toServer), 0});
    }
    if (poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR) return;
    if (entries[0].revents & POLLIN) {
      char drained[64];
      // Drained before the next TakeWanted, so a change asked for in between is not missed: the
      // counters tell of it, not the byte.
      while (read(wake[0], drained, sizeof drained) > 0) {
      }
    }
    std::vector<Pair> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Pair i has entries 2 + 2i and 3 + 2i, after the pipe and the listener: pair 1 has 4 and 5.
      // This holds as long as pairs is not changed between filling the entries and this loop.
      if (Pass(pairs[i], entries[2 + 2 * i].revents, entries[3 + 2 * i].revents)) {
        kept.push_back(pairs[i]);
      } else {
        End(pairs[i]);
      }
    }
    pairs.swap(kept);
    // Last, because a new pair has no poll entries until the next cycle.
    if (listener >= 0 && (entries[1].revents & POLLIN)) Accept();
  }
  for (Pair& pair : pairs)
    End(pair);
  pairs.clear();
  if (listener >= 0) close(listener);
  listener = -1;
}
