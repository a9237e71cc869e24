// TcpGateway: the Modbus TCP side of the gateway. It listens, takes any
// number of clients, cuts each one's stream into units, and passes the
// requests of all of them on one at a time in the order they arrived, as
// a gateway with one serial line does: the next is passed on only once
// the reply to the one before has gone back (or none was due). What a
// request gets is the Forwarder's to say; this side knows connections,
// and the gateway faults that belong to them (stale, split, close,
// single).
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/gateway.h"
#include "sim/mbap.h"

namespace sim {

// Between the bytes of a reply split a byte per segment: long enough that
// each leaves as a segment of its own, with TCP_NODELAY.
constexpr int64_t kSplitPauseUs = 5000;

class TcpGateway {
 public:
  using Forwarder = std::function<Forwarded(const Adu& request, int64_t nowUs)>;
  // Told of each reply as it goes back (`adu`: its bytes), for the log.
  using Sent = std::function<void(const Forwarded& forwarded, const std::vector<uint8_t>& adu,
                                  int64_t nowUs)>;

  TcpGateway(Forwarder forward, Sent sent);
  ~TcpGateway();
  TcpGateway(const TcpGateway&) = delete;
  TcpGateway& operator=(const TcpGateway&) = delete;

  // Listens at `where` ("HOST:PORT", port 0: a free one); the port taken
  // is written to `portFile` when that is given.
  bool Listen(const std::string& where, const std::string& portFile, std::string& error);
  GatewayFaults& Faults() { return faults; }

  // Passes on what is due at `nowUs` and sends back what has come.
  void Progress(int64_t nowUs);
  // Adds the gateway's descriptors to `fds`; Service takes the same
  // vector after poll.
  void AddPollFds(std::vector<pollfd>& fds, int64_t nowUs);
  void Service(const std::vector<pollfd>& fds, int64_t nowUs);
  // When Progress has something to do without a poll event; INT64_MAX: never.
  int64_t DeadlineUs() const;

 private:
  static constexpr size_t kNotPolled = SIZE_MAX;

  struct Connection {
    int fd = -1;
    uint64_t id = 0;
    MbapStream stream;
    std::vector<uint8_t> unsent;
    int64_t nextByteUs = 0;  // split: when the next byte may go
    std::vector<uint8_t> lastReply;
    bool inputEnded = false;
    bool gone = false;
    size_t at = kNotPolled;
  };
  struct Waiting {
    uint64_t connection;
    Adu request;
  };
  struct InFlight {
    uint64_t connection;
    Forwarded forwarded;
  };

  Connection* Find(uint64_t id);
  void Accept(int64_t nowUs);
  void Receive(Connection& connection);
  void Deliver(Connection& connection, const Adu& reply, int64_t nowUs);
  void Flush(Connection& connection, int64_t nowUs);
  void Drop(Connection& connection);
  // Closes and forgets the connections that have gone.
  void Sweep();
  bool Busy(const Connection& connection) const;

  Forwarder forward;
  Sent sent;
  GatewayFaults faults;
  int listener = -1;
  size_t listenerAt = kNotPolled;
  int64_t acceptAgainUs = INT64_MIN;
  uint64_t nextId = 1;
  std::deque<Connection> connections;
  std::deque<Waiting> waiting;
  std::optional<InFlight> inFlight;
};

}  // namespace sim
