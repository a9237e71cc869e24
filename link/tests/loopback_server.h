// LoopbackServer: a scripted peer for the lines behind the network. It
// listens on 127.0.0.1 at a free port and hands each connection it
// accepts, one after the other, to the test's script on a thread of its
// own, which says exactly what goes back and when: what only a peer that
// misbehaves on purpose can show.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/line_address.h"

using Bytes = std::vector<uint8_t>;

// The server's end of one connection.
class Peer {
 public:
  explicit Peer(int fd) : fd(fd) {}
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Exactly `count` bytes; fewer when the connection ended or none came
  // within a generous bound.
  Bytes Read(size_t count);
  void Write(const Bytes& bytes);
  // A segment a byte, each sent once the one before has left.
  void WriteByteByByte(const Bytes& bytes);
  // Whether the client closed its end within a generous bound.
  bool AwaitClosed();
  void Close();

 private:
  int fd;
};

class LoopbackServer {
 public:
  // `connection` counts the connections accepted, from 0.
  using Script = std::function<void(Peer& peer, int connection)>;

  explicit LoopbackServer(Script script);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  LineAddress Address(LineKind kind) const;
  // No more connections: a connect is refused from now on.
  void StopListening();
  // Waits until `count` scripts have ended; whether they did.
  bool AwaitFinished(int count) const;

 private:
  void Serve();

  Script script;
  std::atomic<int> listener{-1};
  uint16_t port_ = 0;
  std::atomic<bool> stopping{false};
  std::atomic<int> finished{0};
  std::thread thread;
};

// A flag the test raises for a script that waits on it, or the other way
// round.
class Signal {
 public:
  void Raise();
  // Whether it was raised within a generous bound.
  bool Await();

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool raised = false;
};
