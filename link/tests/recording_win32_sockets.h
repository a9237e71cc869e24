// A link-time stand-in for the winsock calls of the TCP socket's Win32
// backend (link/win32_sockets.h): it records each call and answers as
// winsock documents, with what real networks do that a loopback under Wine
// never shows (refusals, unreachable hosts, servers that never answer,
// sends that take part of a buffer, resets). The clock (MonotonicUs) is its
// own and moves only when select waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/win32_sockets.h"

struct SocketCall {
  enum Kind {
    kStartup,
    kGetAddrInfo,
    kFreeAddrInfo,
    kSocket,
    kIoctl,
    kConnect,
    kSelect,
    kGetSockOpt,
    kSetSockOpt,
    kSend,
    kRecv,
    kClose
  };
  Kind kind;
  SOCKET socket = INVALID_SOCKET;
  long command = 0;         // for kIoctl
  u_long argument = 0;      // for kIoctl FIONBIO: as set
  int level = 0, name = 0;  // for kGetSockOpt and kSetSockOpt
  BOOL value = FALSE;       // for kSetSockOpt
  int count = 0;            // bytes offered or asked for
  uint32_t address = 0;     // for kConnect: the IPv4 address, host order
  int64_t atUs = 0;
};

// How the connect on one address goes.
struct ConnectAttempt {
  int socketError = 0;  // socket() fails with it
  // connect() fails at once with it; 0: it connects at once. The usual
  // answer of a non-blocking connect is WSAEWOULDBLOCK, and select tells
  // the rest.
  int connectError = WSAEWOULDBLOCK;
  bool ready = true;       // false: select never reports it
  int64_t readyUs = 1000;  // after the connect, select reports it
  int soError = 0;         // the reason it failed; 0: it was made
  int selectError = 0;     // select fails with it while it is under way
};

// What the peer sends, in order, once connected.
struct Arrival {
  enum Kind { kBytes, kClose, kReset };
  Kind kind = kBytes;
  std::vector<uint8_t> bytes;
  int64_t atUs = 0;  // on the stand-in's clock
};

class RecordingSockets {
 public:
  static RecordingSockets& Get();
  // Forgets everything: a name with one address that connects.
  void Reset();

  std::vector<SocketCall> calls;
  std::vector<SocketCall> Of(SocketCall::Kind kind) const;
  std::vector<SocketCall::Kind> Kinds() const;

  // getaddrinfo answers with it; 0: with `attempts.size()` addresses,
  // 10.0.0.1, 10.0.0.2... in that order.
  int resolveStatus = 0;
  std::deque<ConnectAttempt> attempts;
  std::deque<Arrival> arrivals;
  // Each send takes at most the next of these bytes; 0: the system's
  // buffer is full (WSAEWOULDBLOCK). Once they are used up, sends take all.
  std::deque<int> sendTakes;
  // select never reports the socket writable once it is connected.
  bool sendStalled = false;
  int sendError = 0;  // every send fails with it
  // Once connected, every select fails with it (the network gone down).
  int selectError = 0;

  int64_t nowUs = 0;
  int lastError = 0;
  std::vector<uint8_t> sent;
  std::string resolvedHost, resolvedService;
  int listsOut = 0;  // from getaddrinfo, not yet freed
  int socketsOpen = 0;
};
